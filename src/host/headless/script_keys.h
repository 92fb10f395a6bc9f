#pragma once
// The keystrokes of the headless script: key names (Up, Esc, F1, …) and typed characters as the
// BIOS reports them on a German keyboard (the character in code page 437 and the scan code of
// the key that types it; signs typed with Shift or AltGr on other keys report the scan code 0,
// as an Alt+keypad entry does).

#include <cstdint>
#include <optional>
#include <string_view>

namespace host {

struct ScriptKey {
  std::uint8_t character = 0;
  std::uint8_t scanCode = 0;
  bool operator==(const ScriptKey&) const = default;
};

// A named key, matched regardless of case: Up Down Left Right PgUp PgDn Home End Esc Enter Tab
// Backspace Space F1 … F12.
std::optional<ScriptKey> NamedKey(std::string_view name);

// One typed CP437 character.
ScriptKey TypedKey(std::uint8_t cp437);

}  // namespace host
