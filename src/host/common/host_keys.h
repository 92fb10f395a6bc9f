#pragma once
// The keys the window keeps for itself. The program reads arrows, Page Up/Down, Home, End, Enter,
// Esc, letters and Ctrl-Break, never these, so taking them away costs it nothing. One table
// serves the window's key-help overlay and the --help text.

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace host {

struct HostKey {
  std::string_view keys;
  std::string_view action;
};

// Short enough that the overlay fits a 320-pixel-wide screen (40 characters a line).
inline constexpr std::array<HostKey, 8> kHostKeys{{
    {"F1", "this list"},
    {"Pause", "pause and go on"},
    {"F8", "sound off and on"},
    {"F9", "volume down"},
    {"F10", "volume up"},
    {"F11, Alt+Enter", "fullscreen and back"},
    {"F12", "screenshot as seen"},
    {"Shift+F12", "screenshot of the screen"},
}};

// The key help overlay's column of actions; its lines stay within 40 characters.
inline constexpr std::size_t kKeyHelpColumn = 15;

// The table as lines of text, the actions in a column after `keyColumn` characters.
std::string HostKeysText(std::string_view indent, std::size_t keyColumn);

}  // namespace host
