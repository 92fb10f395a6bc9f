// The host keyboard as BIOS keystrokes: keys that type nothing, control codes, the window's own
// keys, and typed text in CP437 with the physical key's scan code.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sdl/key_map.h"

namespace {

using host::BiosKey;
using host::KeyAction;
using host::sdl::MapKeyDown;
using host::sdl::MapTextInput;

struct KeyDownCase {
  const char* name;
  SDL_Keycode keycode;
  SDL_Scancode scancode;
  Uint16 modifiers;
  KeyAction action;
  BiosKey key;
};

class KeyDownTest : public ::testing::TestWithParam<KeyDownCase> {};

TEST_P(KeyDownTest, MapsToTheBiosKeystroke) {
  const KeyDownCase& c = GetParam();
  host::KeyDownResult result = MapKeyDown(c.keycode, c.scancode, c.modifiers);
  EXPECT_EQ(result.action, c.action);
  if (c.action == KeyAction::Bios) {
    EXPECT_EQ(result.key, c.key);
  }
}

constexpr Uint16 kNone = KMOD_NONE, kNum = KMOD_NUM;

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDownTest,
    ::testing::Values(
        KeyDownCase{"Up", SDLK_UP, SDL_SCANCODE_UP, kNone, KeyAction::Bios, {0, 0x48}},
        KeyDownCase{"Down", SDLK_DOWN, SDL_SCANCODE_DOWN, kNone, KeyAction::Bios, {0, 0x50}},
        KeyDownCase{"Left", SDLK_LEFT, SDL_SCANCODE_LEFT, kNone, KeyAction::Bios, {0, 0x4B}},
        KeyDownCase{"Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, kNone, KeyAction::Bios, {0, 0x4D}},
        KeyDownCase{"PageUp", SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, kNone, KeyAction::Bios, {0, 0x49}},
        KeyDownCase{
            "PageDown", SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, kNone, KeyAction::Bios, {0, 0x51}},
        KeyDownCase{"Home", SDLK_HOME, SDL_SCANCODE_HOME, kNone, KeyAction::Bios, {0, 0x47}},
        KeyDownCase{"End", SDLK_END, SDL_SCANCODE_END, kNone, KeyAction::Bios, {0, 0x4F}},
        KeyDownCase{"Insert", SDLK_INSERT, SDL_SCANCODE_INSERT, kNone, KeyAction::Bios, {0, 0x52}},
        KeyDownCase{"Delete", SDLK_DELETE, SDL_SCANCODE_DELETE, kNone, KeyAction::Bios, {0, 0x53}},
        KeyDownCase{"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, kNone, KeyAction::Bios, {0x1B, 0x01}},
        KeyDownCase{
            "Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, kNone, KeyAction::Bios, {0x0D, 0x1C}},
        KeyDownCase{"KeypadEnter",
                    SDLK_KP_ENTER,
                    SDL_SCANCODE_KP_ENTER,
                    kNone,
                    KeyAction::Bios,
                    {0x0D, 0x1C}},
        KeyDownCase{"Backspace",
                    SDLK_BACKSPACE,
                    SDL_SCANCODE_BACKSPACE,
                    kNone,
                    KeyAction::Bios,
                    {0x08, 0x0E}},
        KeyDownCase{"Tab", SDLK_TAB, SDL_SCANCODE_TAB, kNone, KeyAction::Bios, {0x09, 0x0F}},
        KeyDownCase{
            "ShiftTab", SDLK_TAB, SDL_SCANCODE_TAB, KMOD_LSHIFT, KeyAction::Bios, {0, 0x0F}},
        KeyDownCase{"CtrlA", SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL, KeyAction::Bios, {0x01, 0x1E}},
        // A German layout: the key labelled Z sits where a US keyboard has Y.
        KeyDownCase{
            "CtrlZGerman", SDLK_z, SDL_SCANCODE_Y, KMOD_RCTRL, KeyAction::Bios, {0x1A, 0x15}},
        KeyDownCase{
            "Keypad8NoNumLock", SDLK_KP_8, SDL_SCANCODE_KP_8, kNone, KeyAction::Bios, {0, 0x48}},
        KeyDownCase{"Keypad8NumLock", SDLK_KP_8, SDL_SCANCODE_KP_8, kNum, KeyAction::None, {}},
        KeyDownCase{"LetterTypesByText", SDLK_a, SDL_SCANCODE_A, kNone, KeyAction::None, {}},
        KeyDownCase{"ShiftedLetter", SDLK_a, SDL_SCANCODE_A, KMOD_LSHIFT, KeyAction::None, {}},
        KeyDownCase{
            "CtrlBreak", SDLK_PAUSE, SDL_SCANCODE_PAUSE, KMOD_LCTRL, KeyAction::CtrlBreak, {}},
        KeyDownCase{"PauseAlone", SDLK_PAUSE, SDL_SCANCODE_PAUSE, kNone, KeyAction::Pause, {}},
        KeyDownCase{"F1", SDLK_F1, SDL_SCANCODE_F1, kNone, KeyAction::KeyHelp, {}},
        KeyDownCase{"F3", SDLK_F3, SDL_SCANCODE_F3, kNone, KeyAction::ChooseDisk, {}},
        KeyDownCase{
            "F7ReachesTheProgram", SDLK_F7, SDL_SCANCODE_F7, kNone, KeyAction::Bios, {0, 0x41}},
        KeyDownCase{
            "F2ReachesTheProgram", SDLK_F2, SDL_SCANCODE_F2, kNone, KeyAction::Bios, {0, 0x3C}},
        KeyDownCase{"F8", SDLK_F8, SDL_SCANCODE_F8, kNone, KeyAction::Mute, {}},
        KeyDownCase{"F9", SDLK_F9, SDL_SCANCODE_F9, kNone, KeyAction::VolumeDown, {}},
        KeyDownCase{"F10", SDLK_F10, SDL_SCANCODE_F10, kNone, KeyAction::VolumeUp, {}},
        KeyDownCase{
            "ShiftF12", SDLK_F12, SDL_SCANCODE_F12, KMOD_LSHIFT, KeyAction::RawScreenshot, {}},
        KeyDownCase{"F11", SDLK_F11, SDL_SCANCODE_F11, kNone, KeyAction::ToggleFullscreen, {}},
        KeyDownCase{"AltEnter",
                    SDLK_RETURN,
                    SDL_SCANCODE_RETURN,
                    KMOD_LALT,
                    KeyAction::ToggleFullscreen,
                    {}},
        KeyDownCase{"F12", SDLK_F12, SDL_SCANCODE_F12, kNone, KeyAction::Screenshot, {}},
        KeyDownCase{"CtrlShiftCCopies",
                    SDLK_c,
                    SDL_SCANCODE_C,
                    Uint16(KMOD_RCTRL | KMOD_LSHIFT),
                    KeyAction::CopyText,
                    {}},
        KeyDownCase{"CtrlCStaysTheProgramsKey",
                    SDLK_c,
                    SDL_SCANCODE_C,
                    KMOD_LCTRL,
                    KeyAction::Bios,
                    {0x03, 0x2E}},
        KeyDownCase{"ShiftCTypesByText", SDLK_c, SDL_SCANCODE_C, KMOD_LSHIFT, KeyAction::None, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct TextCase {
  const char* name;
  const char* utf8;
  SDL_Scancode lastKey;
  std::vector<BiosKey> keys;
};

class TextInputTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextInputTest, TypesCp437WithThePhysicalKey) {
  EXPECT_EQ(MapTextInput(GetParam().utf8, GetParam().lastKey), GetParam().keys);
}

INSTANTIATE_TEST_SUITE_P(
    Text, TextInputTest,
    ::testing::Values(TextCase{"Letter", "a", SDL_SCANCODE_A, {{'a', 0x1E}}},
                      TextCase{"Capital", "P", SDL_SCANCODE_P, {{'P', 0x19}}},
                      TextCase{"Digit", "7", SDL_SCANCODE_7, {{'7', 0x08}}},
                      TextCase{"KeypadDigit", "5", SDL_SCANCODE_KP_5, {{'5', 0x4C}}},
                      TextCase{"Space", " ", SDL_SCANCODE_SPACE, {{' ', 0x39}}},
                      TextCase{"GermanZ", "z", SDL_SCANCODE_Y, {{'z', 0x15}}},
                      TextCase{"AUmlaut", "ä", SDL_SCANCODE_APOSTROPHE, {{0x84, 0x28}}},
                      TextCase{"OUmlaut", "ö", SDL_SCANCODE_SEMICOLON, {{0x94, 0x27}}},
                      TextCase{"UUmlaut", "ü", SDL_SCANCODE_LEFTBRACKET, {{0x81, 0x1A}}},
                      TextCase{"SharpS", "ß", SDL_SCANCODE_MINUS, {{0xE1, 0x0C}}},
                      TextCase{"CapitalAUmlaut", "Ä", SDL_SCANCODE_APOSTROPHE, {{0x8E, 0x28}}},
                      TextCase{"CapitalOUmlaut", "Ö", SDL_SCANCODE_SEMICOLON, {{0x99, 0x27}}},
                      TextCase{"CapitalUUmlaut", "Ü", SDL_SCANCODE_LEFTBRACKET, {{0x9A, 0x1A}}},
                      // The signs of a German layout's Shift and AltGr keys.
                      TextCase{"Section", "§", SDL_SCANCODE_3, {{0x15, 0x04}}},
                      TextCase{"Degree", "°", SDL_SCANCODE_GRAVE, {{0xF8, 0x29}}},
                      TextCase{"Squared", "²", SDL_SCANCODE_2, {{0xFD, 0x03}}},
                      TextCase{"Micro", "µ", SDL_SCANCODE_M, {{0xE6, 0x32}}},
                      TextCase{"CubedHasNoCp437Form", "³", SDL_SCANCODE_3, {}},
                      TextCase{"ControlCodeTypesNothing", "\t", SDL_SCANCODE_TAB, {}},
                      TextCase{"NoKeyBefore", "x", SDL_SCANCODE_UNKNOWN, {{'x', 0}}},
                      TextCase{"Composed", "ab", SDL_SCANCODE_B, {{'a', 0x30}, {'b', 0}}},
                      TextCase{"QuestionMark", "?", SDL_SCANCODE_MINUS, {{'?', 0x0C}}},
                      TextCase{"NoCp437Form", "€", SDL_SCANCODE_E, {}},
                      TextCase{"MixedUnknown", "€ö", SDL_SCANCODE_E, {{0x94, 0x12}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
