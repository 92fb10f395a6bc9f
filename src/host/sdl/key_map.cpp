#include "host/sdl/key_map.h"

#include <utility>

#include "platform/pc/keyboard.h"
#include "platform/runtime/cp437.h"

namespace host::sdl {
namespace {

namespace scan = platform::scan;

// Physical keys and their PC scan codes (set 1, as the BIOS reports them).
// clang-format off
constexpr std::pair<SDL_Scancode, std::uint8_t> kScanCodes[] = {
    {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_1, 0x02}, {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04}, {SDL_SCANCODE_4, 0x05}, {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07}, {SDL_SCANCODE_7, 0x08}, {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A}, {SDL_SCANCODE_0, 0x0B}, {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D}, {SDL_SCANCODE_BACKSPACE, 0x0E}, {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10}, {SDL_SCANCODE_W, 0x11}, {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13}, {SDL_SCANCODE_T, 0x14}, {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16}, {SDL_SCANCODE_I, 0x17}, {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19}, {SDL_SCANCODE_LEFTBRACKET, 0x1A}, {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_A, 0x1E}, {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20}, {SDL_SCANCODE_F, 0x21}, {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23}, {SDL_SCANCODE_J, 0x24}, {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26}, {SDL_SCANCODE_SEMICOLON, 0x27}, {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29}, {SDL_SCANCODE_BACKSLASH, 0x2B}, {SDL_SCANCODE_NONUSHASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C}, {SDL_SCANCODE_X, 0x2D}, {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F}, {SDL_SCANCODE_B, 0x30}, {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32}, {SDL_SCANCODE_COMMA, 0x33}, {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35}, {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_F1, 0x3B}, {SDL_SCANCODE_F2, 0x3C}, {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E}, {SDL_SCANCODE_F5, 0x3F}, {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41}, {SDL_SCANCODE_F8, 0x42}, {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44}, {SDL_SCANCODE_KP_7, 0x47}, {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49}, {SDL_SCANCODE_KP_MINUS, 0x4A}, {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C}, {SDL_SCANCODE_KP_6, 0x4D}, {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F}, {SDL_SCANCODE_KP_2, 0x50}, {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52}, {SDL_SCANCODE_KP_PERIOD, 0x53}, {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_KP_DIVIDE, 0x35}, {SDL_SCANCODE_KP_ENTER, 0x1C},
};
// clang-format on

// Keys that type nothing and give character 0 with their scan code.
constexpr std::pair<SDL_Keycode, std::uint8_t> kExtendedKeys[] = {
    {SDLK_UP, scan::Up},         {SDLK_DOWN, scan::Down},   {SDLK_LEFT, scan::Left},
    {SDLK_RIGHT, scan::Right},   {SDLK_PAGEUP, scan::PgUp}, {SDLK_PAGEDOWN, scan::PgDn},
    {SDLK_HOME, scan::Home},     {SDLK_END, scan::End},     {SDLK_INSERT, scan::Insert},
    {SDLK_DELETE, scan::Delete},
};

// The keypad's keys with Num Lock off, as the navigation keys printed on them.
constexpr std::pair<SDL_Keycode, std::uint8_t> kKeypadNavigation[] = {
    {SDLK_KP_8, scan::Up},          {SDLK_KP_2, scan::Down}, {SDLK_KP_4, scan::Left},
    {SDLK_KP_6, scan::Right},       {SDLK_KP_9, scan::PgUp}, {SDLK_KP_3, scan::PgDn},
    {SDLK_KP_7, scan::Home},        {SDLK_KP_1, scan::End},  {SDLK_KP_0, scan::Insert},
    {SDLK_KP_PERIOD, scan::Delete},
};

// The keys of the host key table by the names it knows them by.
constexpr std::pair<SDL_Keycode, std::string_view> kHostKeyNames[] = {
    {SDLK_F1, "F1"},       {SDLK_F2, "F2"},        {SDLK_F3, "F3"},          {SDLK_F4, "F4"},
    {SDLK_F5, "F5"},       {SDLK_F6, "F6"},        {SDLK_F7, "F7"},          {SDLK_F8, "F8"},
    {SDLK_F9, "F9"},       {SDLK_F10, "F10"},      {SDLK_F11, "F11"},        {SDLK_F12, "F12"},
    {SDLK_PAUSE, "Pause"}, {SDLK_RETURN, "Enter"}, {SDLK_KP_ENTER, "Enter"}, {SDLK_c, "C"},
};

std::string_view HostKeyName(SDL_Keycode keycode) {
  for (const auto& [k, name] : kHostKeyNames) {
    if (k == keycode) return name;
  }
  return {};
}

template <typename Key, std::size_t N>
std::uint8_t Find(const std::pair<Key, std::uint8_t> (&table)[N], Key key) {
  for (const auto& [k, value] : table) {
    if (k == key) return value;
  }
  return 0;
}

KeyDownResult Push(std::uint8_t character, std::uint8_t scanCode) {
  return {KeyAction::Bios, {character, scanCode}};
}

}  // namespace

std::uint8_t PcScanCode(SDL_Scancode scancode) { return Find(kScanCodes, scancode); }

KeyDownResult MapKeyDown(SDL_Keycode keycode, SDL_Scancode scancode, Uint16 modifiers) {
  bool ctrl = (modifiers & KMOD_CTRL) != 0, alt = (modifiers & KMOD_ALT) != 0;
  bool shift = (modifiers & KMOD_SHIFT) != 0, numLock = (modifiers & KMOD_NUM) != 0;
  bool enter = keycode == SDLK_RETURN || keycode == SDLK_KP_ENTER;
  if (keycode == SDLK_PAUSE && ctrl) return {KeyAction::CtrlBreak, {}};
  if (const KeyAction action =
          FindHostKey(HostKeyName(keycode), {ctrl, alt, shift}, KeyPlace::Window);
      action != KeyAction::None)
    return {action, {}};
  if (enter) return Push(0x0D, scan::Enter);
  if (keycode == SDLK_ESCAPE) return Push(0x1B, scan::Esc);
  if (keycode == SDLK_BACKSPACE) return Push(0x08, scan::Backspace);
  if (keycode == SDLK_TAB) return shift ? Push(0, scan::Tab) : Push(0x09, scan::Tab);
  if (std::uint8_t code = Find(kExtendedKeys, keycode)) return Push(0, code);
  if (keycode >= SDLK_F1 && keycode <= SDLK_F10)
    return Push(0, std::uint8_t(scan::F1 + (keycode - SDLK_F1)));
  if (!numLock) {
    if (std::uint8_t code = Find(kKeypadNavigation, keycode)) return Push(0, code);
  }
  if (ctrl && !alt && keycode >= SDLK_a && keycode <= SDLK_z)
    return Push(std::uint8_t(keycode - SDLK_a + 1), PcScanCode(scancode));
  return {};
}

std::vector<BiosKey> MapTextInput(std::string_view utf8, SDL_Scancode lastScancode) {
  std::vector<BiosKey> keys;
  std::uint8_t scanCode = PcScanCode(lastScancode);
  std::size_t at = 0;
  while (at < utf8.size()) {
    std::size_t end = at + 1;
    while (end < utf8.size() && (std::uint8_t(utf8[end]) & 0xC0) == 0x80) ++end;
    std::string_view one = utf8.substr(at, end - at);
    at = end;
    // A control code is no typed character; a sign whose CP437 glyph sits at a control code's
    // place (§ at 15h, ¶ at 14h) is.
    if (one.size() == 1 && (std::uint8_t(one[0]) < 0x20 || one[0] == 0x7F)) continue;
    std::string cp437 = platform::Cp437(one);
    if (cp437.size() != 1 || (cp437 == "?" && one != "?")) continue;  // no CP437 form
    keys.push_back({std::uint8_t(cp437[0]), scanCode});
    scanCode = 0;
  }
  return keys;
}

}  // namespace host::sdl
