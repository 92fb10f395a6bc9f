// The export in order: the output folder checked and made, the disk mounted, the menu screen,
// the catalogue read by the shell's own reader, then every entry on its own fresh machine (its
// screens, text and original), the two music buttons' pieces, and last the web pages and
// catalogue.json. Only one entry's text and one screen are held at a time.

#include "app/export_command.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/disk_mount.h"
#include "app/export_catalogue.h"
#include "app/export_files.h"
#include "app/export_html.h"
#include "app/export_runs.h"
#include "app/export_text.h"
#include "app/programs.h"
#include "app/web_fonts.h"
#include "host/common/exit_status.h"
#include "music/mod_loader.h"
#include "pictures/full_screen_pcx.h"
#include "platform/runtime/cp437.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/screen_text.h"
#include "shell/menu_catalogue.h"

namespace app {
namespace {

using host::ExitStatus;

namespace fs = std::filesystem;
using platform::Adapter;
using platform::String255;

constexpr std::size_t kListedInTheWay = 10;
constexpr std::size_t kDescriptionBytes = 64 * 1024;  // far more than a description holds
constexpr std::size_t kNameColumns = 12;              // a menu line's file name: columns 2 to 13

// What keeps OUT from taking the export of DISK; empty when nothing does.
std::vector<std::string> InTheWay(const fs::path& disk, const fs::path& out) {
  std::vector<std::string> found;
  if (PathInside(out, disk))
    found.push_back(out.string() + " lies inside the disk " + disk.string());
  std::error_code error;
  if (fs::is_symlink(fs::symlink_status(out, error)) && !fs::exists(out, error)) {
    found.push_back(out.string() + " is a link that leads nowhere");
    return found;
  }
  if (!fs::exists(out, error)) return found;
  if (!fs::is_directory(out, error)) {
    found.push_back(out.string() + " is a file, not a folder");
    return found;
  }
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(out, error))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  for (std::size_t i = 0; i < names.size() && i < kListedInTheWay; ++i)
    found.push_back(out.string() + " holds " + names[i]);
  if (names.size() > kListedInTheWay)
    found.push_back("… and " + std::to_string(names.size() - kListedInTheWay) + " more");
  return found;
}

struct MenuLine {
  std::uint8_t action = shell::NoAction;
  String255 fileName, title;
};

// The catalogue as the shell reads it; empty when it cannot (the menu run says why).
std::vector<MenuLine> ReadMenu(const platform::MachineConfig& machine) {
  std::vector<MenuLine> lines;
  ResetMachineAndProgram(machine);
  try {
    shell::ReadMenuCatalogue();
  } catch (const platform::ProgramStop&) {
    return lines;
  }
  for (const shell::MenuEntry* entry = shell::catalogue.head; entry; entry = entry->next)
    lines.push_back({entry->action, entry->fileName, entry->title});
  shell::ReleaseMenuCatalogue();
  return lines;
}

// The kind letter of an action code; '?' for a line of no known kind.
char KindLetter(std::uint8_t action) {
  const shell::EntryKind* kind = shell::KindOfAction(action);
  return kind ? kind->letter : '?';
}

std::string Utf8(const String255& text) { return platform::Utf8FromCp437(text.view()); }

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::toupper(c)); });
  return text;
}

std::string Numbered(const char* format, unsigned number) {
  char text[32];
  std::snprintf(text, sizeof text, format, number);
  return text;
}

std::string PieceOutcome(const ExportedPiece& piece) {
  const std::string button =
      "music button " + std::to_string(piece.button) + " (" + piece.fileName + ")";
  if (piece.run.stop)
    return button + ": the program stops with exit code " +
           std::to_string(piece.run.stop->exitCode);
  if (!piece.wav) return button + " stays silent";
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f s", piece.run.seconds);
  return button + ": " + seconds +
         (piece.run.looped ? ", until the song comes back" : ", the limit");
}

// A description file's text up to its end-of-file mark (Ctrl-Z), without carriage returns, at
// most kDescriptionBytes of it.
std::string DescriptionText(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size() && i < kDescriptionBytes && bytes[i] != 0x1A; ++i) {
    if (bytes[i] != '\r') text += char(bytes[i]);
  }
  return platform::Utf8FromCp437(text);
}

// The picture viewer's kind that `diskmag view` takes a file of this name for; null for none.
const shell::EntryKind* PictureKind(std::string_view dosName) {
  const shell::EntryKind* kind = shell::KindOfFileName(dosName);
  return kind && kind->probe ? kind : nullptr;
}

class Exporter {
 public:
  Exporter(ExportFolder& folder, const fs::path& out, const platform::MachineConfig& machine)
      : folder_(folder), out_(out), machine_(machine) {
    machine_.adapter = Adapter::Vga;
  }

  ExportedDisk disk;

  void ExportMenu() {
    const ScreenRun run = RunMenuScreen(machine_, [&](int, const platform::IndexedFrame& frame) {
      disk.menuScreen = folder_.WritePng("menu.png", frame, "Das Menü");
    });
    disk.menuStop = run.stop;
    for (const char* name : {"menu.dat", "bestmenu.pcx"}) {
      if (std::optional<OriginalFile> original = CopyOriginal(name))
        disk.menuFiles.push_back(*original);
    }
  }

  void ExportEntry(std::uint16_t index, const MenuLine& line) {
    ExportedEntry entry;
    entry.index = index;
    entry.kind = KindLetter(line.action);
    entry.fileName = Utf8(line.fileName);
    entry.title = Utf8(line.title);
    const std::string base = Numbered("e%03u", index);
    EntryText text;
    switch (line.action) {
      case shell::PlainLine:
        break;
      case shell::TextLister:
      case shell::GraphicsLister:
        text = ExportLister(entry, base, line);
        break;
      case shell::FullScreenPicture:
      case shell::IlbmViewer:
        ExportPicture(entry, base, line);
        break;
      case shell::PcxViewer:
        ExportPcxViewerPicture(entry, base, line);
        break;
      case shell::Quit:
        entry.stop =
            RunEntryScreens(machine_, index, 0, [](int, const platform::IndexedFrame&) {}).stop;
        break;
      default:
        entry.notes.push_back("Die Zeile hat keine bekannte Art: ihre Wahl tut nichts.");
    }
    if (line.action != shell::PlainLine)
      entry.page = folder_.Write(base + ".html", EntryPage(disk, entry, text));
    // The name padded by its letters (a letter may take several UTF-8 bytes) to the menu's 12.
    std::string progress =
        Numbered("[%3u] ", index) + entry.kind + " " + entry.fileName +
        std::string(kNameColumns - std::min(kNameColumns, line.fileName.size()) + 1, ' ') +
        entry.title;
    if (entry.stop)
      progress += " — stops the program with exit code " + std::to_string(entry.stop->exitCode);
    Progress(progress);
    disk.entries.push_back(std::move(entry));
  }

  void ExportMusic(int button) {
    ExportedPiece piece;
    piece.button = button;
    piece.fileName = "mod" + std::to_string(button) + ".mod";
    const std::string wavName = Numbered("musik-%u.wav", unsigned(button));
    piece.run = RunMusicButton(machine_, button, [&] {
      return std::make_unique<host::WavWriter>(folder_.Create(wavName), (out_ / wavName).string());
    });
    if (!piece.run.wavFailure.empty()) throw ExportWriteError(piece.run.wavFailure);
    if (piece.run.played) piece.wav = folder_.Publish(wavName, "Musik " + std::to_string(button));
    piece.original = CopyOriginal(piece.fileName);
    ReadModuleTexts(piece);
    Progress("[mod" + std::to_string(button) + "] " + PieceOutcome(piece));
    disk.music.push_back(std::move(piece));
  }

  // The files of the disk that nothing above copied, from the root down through its folders as
  // far as DOS paths reach; the root's description among them, and each picture of a viewer's
  // kind shown by that viewer.
  void ExportOtherFiles() {
    VisitDiskFiles([&](const std::string& dosPath, platform::DiskFileReader& file) {
      const String255 dosName(dosPath);
      const std::string key = OriginalKey(dosName);
      if (originals_.contains(key)) return;
      ExportedOtherFile other;
      other.original = CopyOpened(dosName, file);
      originals_[key] = other.original;
      const std::size_t slash = dosPath.rfind('\\');
      if (const shell::EntryKind* kind = PictureKind(dosName.view().substr(slash + 1))) {
        other.kind = kind->letter;
        ExportOtherPicture(other, kind->action, dosName);
      }
      const std::string upper = Upper(other.original.dosName);
      if (slash == std::string::npos && !disk.description &&
          (upper == "FILE_ID.DIZ" || upper == "DESC.SDI")) {
        disk.description = DescriptionText(platform::ReadDiskFile(dosName.view()).bytes);
        WithFont(kTextModeScreenFont);
      }
      disk.otherFiles.push_back(std::move(other));
    });
  }

  void WritePages() {
    folder_.Write("index.html", IndexPage(disk));
    folder_.Write("catalogue.json", CatalogueJson(disk));
  }

 private:
  EntryText ExportLister(ExportedEntry& entry, const std::string& base, const MenuLine& line) {
    const bool article = line.action == shell::TextLister;
    EntryText text;
    text.font = &WithFont(article ? kTextModeScreenFont : kListerScreenFont);
    const ScreenRun run = RunEntryScreens(
        machine_, entry.index, kMaxPageDowns, [&](int page, const platform::IndexedFrame& frame) {
          text.screens.push_back(ScreenTextHtml(frame, platform::ScreenCells(), *text.font));
          entry.screens.push_back(
              folder_.WritePng(Numbered("-seite-%03u.png", unsigned(page + 1)).insert(0, base),
                               frame, "Seite " + std::to_string(page + 1)));
        });
    entry.stop = run.stop;
    if (!run.complete)
      entry.notes.push_back("Nach " + std::to_string(kMaxPageDowns) +
                            " Mal Bild runter änderte sich die Seite noch: der Rest fehlt hier.");
    entry.original = CopyOriginal(article ? String255("artikel.dat") : line.fileName);
    if (run.stop) return text;
    const std::vector<std::string> lines = ListerLines(machine_, article, line.fileName);
    if (lines.empty())
      entry.notes.push_back(article ? "artikel.dat enthält keinen Artikel dieses Namens: der "
                                      "Lister zeigt eine leere Seite."
                                    : "Die Datei ist leer: der Lister zeigt eine leere Seite.");
    std::string joined;
    for (const std::string& textLine : lines) joined += textLine + "\n";
    entry.text = folder_.Write(base + ".txt", joined, "Text");
    return text;
  }

  void ExportPicture(ExportedEntry& entry, const std::string& base, const MenuLine& line) {
    entry.stop =
        RunEntryScreens(machine_, entry.index, 0, [&](int, const platform::IndexedFrame& frame) {
          entry.screens.push_back(folder_.WritePng(base + ".png", frame, "Bildschirm"));
        }).stop;
    entry.original = CopyOriginal(line.action == shell::FullScreenPicture
                                      ? pictures::FullScreenPcxName(line.fileName)
                                      : line.fileName);
  }

  // The PCX viewer on VGA from the menu, and on EGA and Hercules alone (the menu needs a VGA),
  // where the viewer shows the picture there.
  void ExportPcxViewerPicture(ExportedEntry& entry, const std::string& base, const MenuLine& line) {
    entry.stop =
        RunEntryScreens(machine_, entry.index, 0, [&](int, const platform::IndexedFrame& frame) {
          entry.screens.push_back(folder_.WritePng(base + "-vga.png", frame, "VGA"));
        }).stop;
    struct OtherAdapter {
      Adapter adapter;
      const char* name;
      const char* suffix;
    };
    for (const OtherAdapter& shown : {OtherAdapter{Adapter::Ega, "EGA", "-ega.png"},
                                      {Adapter::Hercules, "Hercules", "-hercules.png"}}) {
      platform::MachineConfig other = machine_;
      other.adapter = shown.adapter;
      const ScreenRun run = RunViewerAlone(
          other, shell::PcxViewer, line.fileName, [&](int, const platform::IndexedFrame& frame) {
            entry.screens.push_back(folder_.WritePng(base + shown.suffix, frame, shown.name));
          });
      if (run.stop) {
        std::string note =
            std::string(shown.name) + ": der Bildbetrachter zeigt das Bild dort nicht";
        if (!run.stop->message.empty())
          note += " (" + run.stop->message.substr(0, run.stop->message.find_last_not_of('\n') + 1) +
                  ")";
        entry.notes.push_back(note);
      }
    }
    entry.original = CopyOriginal(line.fileName);
  }

  // The viewer of `action` on its own with the picture, and its page.
  void ExportOtherPicture(ExportedOtherFile& other, std::uint8_t action, const String255& dosName) {
    const std::string base = Numbered("bild-%03u", unsigned(++otherPictures_));
    other.stop =
        RunViewerAlone(machine_, action, dosName, [&](int, const platform::IndexedFrame& frame) {
          other.screens.push_back(folder_.WritePng(base + ".png", frame, "Bildschirm"));
        }).stop;
    other.page = folder_.Write(base + ".html", OtherFilePage(disk, other));
  }

  // `font`, its web font written beside the pages when a page first needs it.
  const ScreenFont& WithFont(const ScreenFont& font) {
    const std::string name = std::string(font.family) + ".woff";
    if (std::none_of(disk.fonts.begin(), disk.fonts.end(),
                     [&](const WrittenFile& file) { return file.path == name; })) {
      for (const web_fonts::EmbeddedFile& file : web_fonts::Files()) {
        if (file.name == name)
          disk.fonts.push_back(folder_.Write(
              name, {reinterpret_cast<const char*>(file.bytes), file.size}, "Schrift"));
      }
    }
    return font;
  }

  // The title and sample names the module's loader reads, on a fresh machine.
  void ReadModuleTexts(ExportedPiece& piece) {
    ResetMachineAndProgram(machine_);
    if (music::LoadModule(String255(piece.fileName)) != 0) return;
    const music::ModuleTexts texts = music::LoadedModuleTexts();
    music::ReleaseSong();
    piece.moduleTitle = Utf8(String255(texts.title));
    for (const std::string& name : texts.sampleNames)
      piece.sampleNames.push_back(Utf8(String255(name)));
  }

  // The file copied into files/ once, however many entries name it; none when it is missing.
  std::optional<OriginalFile> CopyOriginal(const String255& dosName) {
    const std::string key = OriginalKey(dosName);
    if (const auto known = originals_.find(key); known != originals_.end()) return known->second;
    platform::DiskOpen opened = platform::OpenDiskFile(dosName.view());
    std::optional<OriginalFile> original;
    if (opened.dosError == 0) original = CopyOpened(dosName, *opened.file);
    originals_[key] = original;
    return original;
  }

  // The open file of `dosName` copied into files/, under a path of its own.
  OriginalFile CopyOpened(const String255& dosName, platform::DiskFileReader& file) {
    std::string path = "files/" + SafeFilePath(Utf8(dosName));
    while (usedPaths_.contains(path)) path.insert(path.rfind('/') + 1, "_");
    usedPaths_.insert(path);
    OriginalFile original{Utf8(dosName), {}, {}};
    original.copy = folder_.Copy(path, file, "Originaldatei", original.sha256);
    return original;
  }

  // A DOS name as the originals are known by: upper case, backslashes between folders.
  static std::string OriginalKey(const String255& dosName) {
    std::string key = Upper(Utf8(dosName));
    std::replace(key.begin(), key.end(), '/', '\\');
    return key;
  }

  static void Progress(const std::string& line) {
    if (!::isatty(STDOUT_FILENO)) return;
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }

  ExportFolder& folder_;
  fs::path out_;
  platform::MachineConfig machine_;
  std::map<std::string, std::optional<OriginalFile>> originals_;
  std::set<std::string> usedPaths_;
  unsigned otherPictures_ = 0;
};

void PrintSummary(const ExportedDisk& disk, const fs::path& out) {
  std::size_t screens = 0, stops = 0, pieces = 0;
  // An entry of kind x is there to stop the program; the others are worth a line.
  const auto stopsUnasked = [](const ExportedEntry& entry) {
    return entry.stop && entry.kind != 'x';
  };
  for (const ExportedEntry& entry : disk.entries) {
    screens += entry.screens.size();
    if (stopsUnasked(entry)) ++stops;
  }
  for (const ExportedPiece& piece : disk.music) pieces += piece.wav ? 1 : 0;
  std::printf("diskmag export: %zu entries, %zu screens, music pieces: %zu, written to %s\n",
              disk.entries.size(), screens, pieces, out.string().c_str());
  if (disk.menuStop)
    std::printf("  the menu itself stops the program (exit code %d)\n", disk.menuStop->exitCode);
  for (const ExportedEntry& entry : disk.entries) {
    if (stopsUnasked(entry))
      std::printf("  entry %u (%c %s) stops the program with exit code %d\n", unsigned(entry.index),
                  entry.kind, entry.fileName.c_str(), entry.stop->exitCode);
  }
  for (const ExportedPiece& piece : disk.music) {
    if (!piece.wav) std::printf("  %s\n", PieceOutcome(piece).c_str());
  }
  for (const std::string& entry : disk.unreachable)
    std::printf("  the archive entry %s has no DOS name and is left out\n", entry.c_str());
  if (stops == 0 && !disk.menuStop) std::printf("  no entry stops the program\n");
}

}  // namespace

int RunExportCommand(const fs::path& disk, const std::string& subfolder, const fs::path& out,
                     const platform::MachineConfig& machine, const ExportMetadata& metadata) {
  if (const std::string refusal = DiskPathRefusal(disk); !refusal.empty())
    throw UsageError("export: " + disk.string() + " " + refusal);
  if (const std::vector<std::string> found = InTheWay(disk, out); !found.empty()) {
    std::fprintf(stderr, "diskmag export: %s cannot take the export:\n", out.string().c_str());
    for (const std::string& line : found) std::fprintf(stderr, "  %s\n", line.c_str());
    return Code(ExitStatus::CommandFailed);
  }
  const MountedDisk mounted = MountDisk(disk, subfolder);
  const InterruptibleExport interruptible;
  std::optional<ExportFolder> folder;
  try {
    folder.emplace(out);
    Exporter exporter(*folder, out, machine);
    exporter.disk.name = mounted.name;
    exporter.disk.title = !metadata.title.empty() ? metadata.title
                          : IsArchivePath(disk) && mounted.name == disk.filename().string()
                              ? disk.stem().string()
                              : mounted.name;
    exporter.disk.issue = metadata.issue;
    exporter.disk.unreachable = mounted.unreachable;
    exporter.ExportMenu();
    const std::vector<MenuLine> lines = ReadMenu(machine);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      InterruptibleExport::Check();
      exporter.ExportEntry(std::uint16_t(i), lines[i]);
    }
    exporter.ExportMusic(1);
    exporter.ExportMusic(2);
    exporter.ExportOtherFiles();
    exporter.WritePages();
    PrintSummary(exporter.disk, out);
  } catch (const ExportInterrupted& interrupted) {
    // Nothing of an unfinished export stays: a second run starts on an empty OUT.
    if (folder) folder->RemoveWritten();
    std::fprintf(stderr, "diskmag export: interrupted; what it wrote to %s is removed\n",
                 out.string().c_str());
    std::signal(interrupted.signalNumber, SIG_DFL);
    std::raise(interrupted.signalNumber);
    return Code(ExitStatus::CommandFailed);
  } catch (const std::bad_alloc&) {
    throw;  // the host is out of memory; not a fault of the input
  } catch (const std::exception& failure) {
    if (folder) folder->RemoveWritten();
    std::fprintf(stderr, "diskmag export: %s; what it wrote to %s is removed\n", failure.what(),
                 out.string().c_str());
    return Code(ExitStatus::OutputFailed);
  }
  return Code(ExitStatus::Success);
}

}  // namespace app
