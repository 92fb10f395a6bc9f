#include "host/web/key_map.h"

#include <utility>

#include "platform/pc/keyboard.h"
#include "platform/runtime/cp437.h"

namespace host::web {
namespace {

namespace scan = platform::scan;

// Physical keys by their `code` and their PC scan codes (set 1, as the BIOS reports them).
constexpr std::pair<std::string_view, std::uint8_t> kScanCodes[] = {
    {"Escape", 0x01},
    {"Digit1", 0x02},
    {"Digit2", 0x03},
    {"Digit3", 0x04},
    {"Digit4", 0x05},
    {"Digit5", 0x06},
    {"Digit6", 0x07},
    {"Digit7", 0x08},
    {"Digit8", 0x09},
    {"Digit9", 0x0A},
    {"Digit0", 0x0B},
    {"Minus", 0x0C},
    {"Equal", 0x0D},
    {"Backspace", 0x0E},
    {"Tab", 0x0F},
    {"KeyQ", 0x10},
    {"KeyW", 0x11},
    {"KeyE", 0x12},
    {"KeyR", 0x13},
    {"KeyT", 0x14},
    {"KeyY", 0x15},
    {"KeyU", 0x16},
    {"KeyI", 0x17},
    {"KeyO", 0x18},
    {"KeyP", 0x19},
    {"BracketLeft", 0x1A},
    {"BracketRight", 0x1B},
    {"Enter", 0x1C},
    {"KeyA", 0x1E},
    {"KeyS", 0x1F},
    {"KeyD", 0x20},
    {"KeyF", 0x21},
    {"KeyG", 0x22},
    {"KeyH", 0x23},
    {"KeyJ", 0x24},
    {"KeyK", 0x25},
    {"KeyL", 0x26},
    {"Semicolon", 0x27},
    {"Quote", 0x28},
    {"Backquote", 0x29},
    {"Backslash", 0x2B},
    {"KeyZ", 0x2C},
    {"KeyX", 0x2D},
    {"KeyC", 0x2E},
    {"KeyV", 0x2F},
    {"KeyB", 0x30},
    {"KeyN", 0x31},
    {"KeyM", 0x32},
    {"Comma", 0x33},
    {"Period", 0x34},
    {"Slash", 0x35},
    {"NumpadMultiply", 0x37},
    {"Space", 0x39},
    {"F1", 0x3B},
    {"F2", 0x3C},
    {"F3", 0x3D},
    {"F4", 0x3E},
    {"F5", 0x3F},
    {"F6", 0x40},
    {"F7", 0x41},
    {"F8", 0x42},
    {"F9", 0x43},
    {"F10", 0x44},
    {"Numpad7", 0x47},
    {"Numpad8", 0x48},
    {"Numpad9", 0x49},
    {"NumpadSubtract", 0x4A},
    {"Numpad4", 0x4B},
    {"Numpad5", 0x4C},
    {"Numpad6", 0x4D},
    {"NumpadAdd", 0x4E},
    {"Numpad1", 0x4F},
    {"Numpad2", 0x50},
    {"Numpad3", 0x51},
    {"Numpad0", 0x52},
    {"NumpadDecimal", 0x53},
    {"IntlBackslash", 0x56},
    {"NumpadDivide", 0x35},
    {"NumpadEnter", 0x1C},
};

// Keys that type nothing, by their `key`, with character 0 and their scan code. The keypad's
// keys with Num Lock off come by these names too.
constexpr std::pair<std::string_view, std::uint8_t> kExtendedKeys[] = {
    {"ArrowUp", scan::Up},       {"ArrowDown", scan::Down}, {"ArrowLeft", scan::Left},
    {"ArrowRight", scan::Right}, {"PageUp", scan::PgUp},    {"PageDown", scan::PgDn},
    {"Home", scan::Home},        {"End", scan::End},        {"Insert", scan::Insert},
    {"Delete", scan::Delete},
};

template <std::size_t N>
std::uint8_t Find(const std::pair<std::string_view, std::uint8_t> (&table)[N],
                  std::string_view name) {
  for (const auto& [entry, value] : table) {
    if (entry == name) return value;
  }
  return 0;
}

KeyDownResult Push(std::uint8_t character, std::uint8_t scanCode) {
  return {KeyAction::Bios, {character, scanCode}};
}

// The `key` of a key that types one character, in CP437; 0 when it types none or one without a
// CP437 form, or a control character.
std::uint8_t TypedCharacter(std::string_view key) {
  if (key.empty()) return 0;
  std::size_t length = 1;
  while (length < key.size() && (std::uint8_t(key[length]) & 0xC0) == 0x80) ++length;
  if (length != key.size()) return 0;  // a name such as "Shift", or several characters
  const std::string cp437 = platform::Cp437(key);
  if (cp437.size() != 1 || (cp437 == "?" && key != "?")) return 0;
  const auto character = std::uint8_t(cp437[0]);
  return character < 0x20 || character == 0x7F ? 0 : character;
}

}  // namespace

std::uint8_t PcScanCode(std::string_view code) { return Find(kScanCodes, code); }

KeyDownResult MapKeyDown(std::string_view code, std::string_view key, KeyModifiers modifiers) {
  const bool enter = key == "Enter";
  // Ctrl+Pause comes as "Cancel".
  const bool pause = key == "Pause" || key == "Cancel";
  if (pause && modifiers.ctrl) return {KeyAction::CtrlBreak, {}};
  if (const KeyAction action = FindHostKey(pause ? "Pause" : key, modifiers, KeyPlace::Page);
      action != KeyAction::None)
    return {action, {}};
  if (enter) return Push(0x0D, scan::Enter);
  if (key == "Escape") return Push(0x1B, scan::Esc);
  if (key == "Backspace") return Push(0x08, scan::Backspace);
  if (key == "Tab") return modifiers.shift ? Push(0, scan::Tab) : Push(0x09, scan::Tab);
  if (std::uint8_t scanCode = Find(kExtendedKeys, key)) return Push(0, scanCode);
  if (key.size() == 2 && key[0] == 'F' && key[1] >= '2' && key[1] <= '7')
    return Push(0, std::uint8_t(scan::F1 + (key[1] - '1')));
  const std::uint8_t character = TypedCharacter(key);
  if (modifiers.ctrl && !modifiers.alt && key.size() == 1) {
    const char letter = char(key[0] | 0x20);
    if (letter >= 'a' && letter <= 'z')
      return Push(std::uint8_t(letter - 'a' + 1), PcScanCode(code));
  }
  if (character != 0) return Push(character, PcScanCode(code));
  return {};
}

}  // namespace host::web
