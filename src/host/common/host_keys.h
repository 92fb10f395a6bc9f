#pragma once
// The keys the front ends keep for themselves, in one table: the key, what it does, its help
// text and where it works (the window, the page or both). The program reads arrows, Page
// Up/Down, Home, End, Enter, Esc, letters and Ctrl-Break, never these, so taking them away costs
// it nothing. The table serves the window's and the page's key maps, their key-help overlays,
// the --help text and the manual page; the page's script gets the actions' numbers from a file
// generated from it at build time.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

// What a key press is to a front end.
enum class KeyAction : std::uint8_t {
  None,       // not a key of its own: it types through text input, or is ignored
  Bios,       // a keystroke for the program
  CtrlBreak,  // Ctrl+Break (Ctrl+Pause)
  KeyHelp,
  Pause,
  Mute,
  VolumeDown,
  VolumeUp,
  ToggleFullscreen,
  Screenshot,     // as the front end shows it
  RawScreenshot,  // the screen's own frame
  CopyText,       // the screen's text to the clipboard
  ChooseDisk,     // the window's chooser of disks
};

// The actions' names in the page's script (page.js), in the enum's order.
inline constexpr std::array<std::string_view, 13> kKeyActionNames{
    "none",          "bios",       "ctrlBreak",  "keyHelp",          "pause",
    "mute",          "volumeDown", "volumeUp",   "toggleFullscreen", "screenshot",
    "rawScreenshot", "copyText",   "chooseDisk",
};
static_assert(kKeyActionNames.size() == std::size_t(KeyAction::ChooseDisk) + 1);

struct BiosKey {
  std::uint8_t character = 0;
  std::uint8_t scanCode = 0;
  bool operator==(const BiosKey&) const = default;
};

struct KeyDownResult {
  KeyAction action = KeyAction::None;
  BiosKey key;
};

struct KeyModifiers {
  bool ctrl = false, alt = false, shift = false;
};

enum class KeyPlace : std::uint8_t { Window = 1, Page = 2, Both = 3 };

struct HostKey {
  std::string_view key;   // as the browser's KeyboardEvent.key names it ("F1", "Enter")
  bool alt = false;       // held with Alt
  bool shift = false;     // held with Shift
  std::string_view keys;  // the key help's name; empty: listed under the row before
  KeyAction action;
  std::string_view help;  // short enough for a 320-pixel-wide screen (40 characters a line)
  KeyPlace place = KeyPlace::Both;
  bool ctrl = false;  // held with Ctrl
};

inline constexpr std::array<HostKey, 11> kHostKeys{{
    {"F1", false, false, "F1", KeyAction::KeyHelp, "this list"},
    {"F3", false, false, "F3", KeyAction::ChooseDisk, "open another disk", KeyPlace::Window},
    {"Pause", false, false, "Pause", KeyAction::Pause, "pause and go on"},
    {"F8", false, false, "F8", KeyAction::Mute, "sound off and on"},
    {"F9", false, false, "F9", KeyAction::VolumeDown, "volume down"},
    {"F10", false, false, "F10", KeyAction::VolumeUp, "volume up"},
    {"F11", false, false, "F11, Alt+Enter", KeyAction::ToggleFullscreen, "fullscreen and back"},
    {"Enter", true, false, "", KeyAction::ToggleFullscreen, ""},
    {"F12", false, false, "F12", KeyAction::Screenshot, "screenshot as seen"},
    {"F12", false, true, "Shift+F12", KeyAction::RawScreenshot, "screenshot of the screen"},
    // The page's text layer is the browser's to select and copy.
    {.key = "C",
     .shift = true,
     .keys = "Ctrl+Shift+C",
     .action = KeyAction::CopyText,
     .help = "copy the screen's text",
     .place = KeyPlace::Window,
     .ctrl = true},
}};

// The volume keys' step, in percent of the full volume.
inline constexpr int kVolumeStepPercent = 10;

// The host action of `key` (a KeyboardEvent.key name) with `modifiers` in `place`: of the rows
// whose key matches and whose Ctrl, Alt or Shift, when they ask for one, is held, the one that
// asks for the most. None otherwise.
KeyAction FindHostKey(std::string_view key, KeyModifiers modifiers, KeyPlace place);

// The key help overlay's column of actions; its lines stay within 40 characters.
inline constexpr std::size_t kKeyHelpColumn = 15;

// The table's keys of `place` as lines of text, the help in a column after `keyColumn`
// characters.
std::string HostKeysText(std::string_view indent, std::size_t keyColumn,
                         KeyPlace place = KeyPlace::Both);

}  // namespace host
