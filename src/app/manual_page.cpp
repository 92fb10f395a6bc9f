// The manual page: the fixed sections around the options, which come from the option table, so
// that the page and --help never disagree.

#include "app/manual_page.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "app/command_line.h"
#include "host/common/exit_status.h"
#include "host/common/host_keys.h"
#include "version.h"

namespace app {
namespace {

// Groff's own names for the signs the texts use, which every output device can show.
std::string_view NamedGlyph(std::uint32_t code) {
  switch (code) {
    case 0x2026:
      return "...";
    case 0x2014:
      return "\\(em";
    case 0x2013:
      return "\\(en";
    case 0x00D7:
      return "x";
    case 0x2192:
      return "\\(->";
    default:
      return {};
  }
}

// Text as roff: backslashes and a leading dot or apostrophe escaped, hyphens as minus signs,
// other characters by groff's name or as a groff Unicode escape.
std::string Roff(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = std::uint8_t(text[i]);
    if (byte < 0x80) {
      if (text[i] == '\\') {
        out += "\\e";
      } else if (text[i] == '-') {
        out += "\\-";
      } else {
        if ((text[i] == '.' || text[i] == '\'') && (out.empty() || out.back() == '\n'))
          out += "\\&";
        out += text[i];
      }
      continue;
    }
    const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    std::uint32_t code = byte & (0x7F >> length);
    for (int k = 1; k < length && i + 1 < text.size(); ++k) code = code << 6 | (text[++i] & 0x3F);
    if (const std::string_view named = NamedGlyph(code); !named.empty()) {
      out += named;
      continue;
    }
    char escape[16];
    std::snprintf(escape, sizeof escape, "\\[u%04X]", unsigned(code));
    out += escape;
  }
  return out;
}

std::string Section(std::string_view title) { return ".SH " + std::string(title) + "\n"; }

// A tagged paragraph: the tag in bold, then the text.
std::string Item(std::string_view tag, std::string_view text) {
  return ".TP\n.B " + Roff(tag) + "\n" + Roff(text) + "\n";
}

std::string OptionItems(std::string_view command) {
  std::string out;
  for (const OptionDescription& option : DescribeOptions()) {
    if (option.command != command) continue;
    std::string tag = "--" + std::string(option.name);
    std::string text(option.help);
    if (!text.empty()) text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    text += '.';
    if (!option.allowed.empty()) text += " Allowed: " + std::string(option.allowed) + ".";
    if (!option.fallback.empty()) text += " Default: " + std::string(option.fallback) + ".";
    out += ".TP\n\\fB" + Roff(tag) + "\\fR";
    if (!option.value.empty()) out += " \\fI" + Roff(option.value) + "\\fR";
    out += "\n" + Roff(text) + "\n";
  }
  return out;
}

constexpr std::string_view kDescription =
    "diskmag presents a disk magazine as the PC disk magazines of the 1990s did: a menu over a "
    "background picture, articles on an 80 x 25 text screen in the magazine's own font, text "
    "files paged on the graphics screen, PCX and IFF ILBM pictures, and MOD music played through "
    "a Sound Blaster. The program runs on a small emulated DOS PC with VGA, mouse and sound card, "
    "shown in a window or run headless from a script for tests and authors. Nothing is ever "
    "written to the disk.";

struct Entry {
  std::string_view tag, text;
};

constexpr Entry kCommands[] = {
    {"diskmag [options] [DISK]",
     "Run the shell on a disk: a folder, an archive (zip, lzh, rar, 7z, cab, tar, cpio, "
     "iso9660) or a floppy disk image (FAT12/FAT16, also inside an archive), read in place, "
     "never unpacked; a disk's menu.dat (in any case) stands for its folder. Without DISK: the "
     "current folder if it holds menu.dat, otherwise the built-in demo disk."},
    {"diskmag --choose [DISK]",
     "The window with its chooser of disks (F3) open at the start when no DISK is given (over "
     "the disk the rule above picks): the disks opened last, a folder to walk through and, where "
     "the desktop runs the XDG desktop portal, its own file chooser. A disk chosen is opened as "
     "a dropped one is, through the program's normal stop."},
    {"diskmag view [options] FILE",
     "Run one viewer on one file; with --from ARCHIVE, FILE is a DOS name on the disk inside it."},
    {"diskmag demo-disk DIR", "Write the built-in demo disk into DIR, a new or empty folder."},
    {"diskmag convert IN OUT.pcx|OUT.lbm",
     "Make a PNG or JPEG picture into a PCX or ILBM picture that the viewers show; with --for "
     "p|q|l filling that entry's screen, with --menu a menu background that keeps the menu's "
     "colours."},
    {"diskmag convert --menu-template OUT.png",
     "Write the menu's layout (picture area, buttons, list) as a picture to paint a background "
     "by."},
    {"diskmag convert-text IN OUT",
     "Make a text saved as UTF-8 or Latin-1 into code page 437 with CR LF, reporting each "
     "character code page 437 lacks with its line, column and the fallback written for it."},
    {"diskmag check DISK",
     "Report what a reader would see wrong in a disk (a folder, an archive or a disk image), each "
     "with file, "
     "line and column and the fix: problems (status 1) and notes. --memory KB judges the heap at "
     "that memory; --watch checks again on each change."},
    {"diskmag --watch DISK",
     "The window, started again on each change of the disk's files at the entry that was open, "
     "with the check's findings as a note."},
    {"diskmag export DISK OUT",
     "Write the disk (a folder, an archive or a disk image) into OUT, a new or empty folder, as "
     "web pages with PNGs of its screens, its "
     "texts, WAVs of its music, its original files and catalogue.json. A DISK that is a folder "
     "of disks (folders with menu.dat, archives, images) is a collection: each disk in its own "
     "folder, a shelf of them all and collection.json; a second run exports only what changed."},
    {"diskmag export --merge OUT",
     "The collection's shelf and collection.json from the parts that --shard K/N runs wrote to "
     "OUT."},
};

constexpr Entry kWindowKeys[] = {
    {"Arrows, Page Up, Page Down, Home, End, Enter, Esc, letters",
     "reach the program as on the PC"},
    {"Ctrl+Break", "the program's own break"},
    {"closing the window, SIGINT, SIGTERM, SIGHUP",
     "ends the program (the music stops first), exit status 0"},
};

constexpr Entry kFiles[] = {
    {"DISK/menu.dat, DISK/artikel.dat",
     "the menu and the articles of a disk, code page 437 text; read only"},
    {"--shot-dir, else the pictures folder",
     "where the window's F12 screenshots go (numbered files that never overwrite): the "
     "XDG_PICTURES_DIR of ~/.config/user-dirs.dirs, then that variable, then ~/Pictures"},
    {"--shot-dir, else the current folder", "where the shot lines of a headless script write"},
    {"--wav FILE", "the sound card's output, 8-bit mono WAV"},
    {"$XDG_STATE_HOME/diskmag/recent-disks",
     "the disks opened last in the window, for the chooser (F3): ten absolute paths, one a "
     "line, the most recent first; ~/.local/state when XDG_STATE_HOME is unset"},
    {"$XDG_CONFIG_HOME/diskmag/diskmag.ini, or --config FILE",
     "settings (the machine and window options, one name = value line each); the command line "
     "wins; a line that is no setting is a warning naming the file and the line, and is "
     "skipped; --write-config prints them on standard output (mkdir -p ~/.config/diskmag && "
     "diskmag --write-config > ~/.config/diskmag/diskmag.ini)"},
};

constexpr Entry kEnvironment[] = {
    {"DISPLAY", "the X11 display the window opens on"},
    {"WAYLAND_DISPLAY",
     "the Wayland display; when it is set the window opens there first, then on DISPLAY"},
    {"XDG_CONFIG_HOME",
     "the folder of diskmag/diskmag.ini and of user-dirs.dirs (default ~/.config)"},
    {"XDG_PICTURES_DIR", "the pictures folder for F12 screenshots when user-dirs.dirs names none"},
    {"XDG_STATE_HOME", "the folder of diskmag/recent-disks (default ~/.local/state)"},
    {"DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR",
     "the session bus (else XDG_RUNTIME_DIR/bus) on which the chooser (F3) looks for the "
     "desktop's file chooser, the XDG desktop portal"},
    {"HOME", "the home folder, under which the defaults above lie"},
    {"LC_ALL, LC_CTYPE, LANG",
     "the character set through which the window title goes; a locale without UTF-8 is "
     "replaced by C.UTF-8 for it"},
    {"SDL_VIDEODRIVER",
     "SDL's video driver (x11, wayland); unset, Wayland first when WAYLAND_DISPLAY is set, else "
     "X11 first, then the other"},
    {"SDL_RENDER_DRIVER",
     "SDL's renderer (software, opengl, opengles2); unset, SDL's choice where a GPU render node "
     "is at hand, else software"},
    {"SDL_AUDIODRIVER", "SDL's sound driver (pipewire, pulseaudio, alsa, dummy)"},
};

constexpr Entry kSeeAlso[] = {
    {"/usr/share/doc/diskmag/",
     "README.md (the window's keys, making a disk, the web page) and docs/: archives.md and "
     "disks.md (disks in archives and floppy images), headless-script.md, export.md, "
     "web-page.md, menu-picture.md, and not-bugs/ (behaviour kept on purpose)"},
    {"xdg-user-dir(1)", "the pictures folder"},
    {"xvfb-run(1)", "a display for window runs on a machine without one"},
};

constexpr Entry kExamples[] = {
    {"diskmag", "the demo disk in a window"},
    {"diskmag demo-disk mydisk && diskmag check mydisk",
     "write the demo disk as a start for a disk of your own, and check it"},
    {"diskmag --headless --script tour.txt --shot-dir shots --wav music.wav mydisk",
     "a headless run with screenshots and the music"},
    {"diskmag view --kind q BILD.PCX", "one picture in the PCX viewer"},
    {"diskmag check ausgabe1.zip && diskmag ausgabe1.zip",
     "check a magazine's archive, then read it"},
    {"diskmag export ausgabe1.zip ausgabe1-export",
     "keep a disk as web pages, PNGs, WAVs and catalogue.json"},
};

std::string Items(const auto& entries) {
  std::string out;
  for (const Entry& entry : entries) out += Item(entry.tag, entry.text);
  return out;
}

}  // namespace

std::string ManualPage() {
  std::string page =
      ".TH DISKMAG 1 \"\" \"diskmag " + std::string(kVersion) + "\" \"User Commands\"\n";
  page += Section("NAME") + "diskmag \\- a 1990s PC disk magazine, shown as it was\n";
  page += Section("SYNOPSIS") + Items(kCommands);
  page += Section("DESCRIPTION") + Roff(kDescription) + "\n";
  page += Section("OPTIONS") + OptionItems("");
  page += ".SS view\n" + OptionItems("view");
  page += ".SS convert\n" + OptionItems("convert");
  page += ".SS convert, convert-text\n" + OptionItems("convert, convert-text");
  page += ".SS export\n" + OptionItems("export");
  page += Section("KEYS") + Items(kWindowKeys);
  page += ".PP\nThe window keeps these keys for itself; the program never sees them:\n";
  for (const host::HostKey& key : host::kHostKeys) {
    if (!key.keys.empty()) page += Item(key.keys, key.help);
  }
  page += Section("EXIT STATUS") + Item(host::kProgramExitCodeName, host::kProgramExitCodeWhen);
  for (const host::ExitStatusRow& row : host::kExitStatusTable)
    page += Item(std::to_string(host::Code(row.status)), row.when);
  page += Section("FILES") + Items(kFiles);
  page += Section("ENVIRONMENT") + Items(kEnvironment);
  page += Section("EXAMPLES") + Items(kExamples);
  page += Section("SEE ALSO") + Items(kSeeAlso);
  return page;
}

}  // namespace app
