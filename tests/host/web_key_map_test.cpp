// The browser's keyboard as BIOS keystrokes: keys that type nothing (also the keypad's with Num
// Lock off, which the browser names as navigation keys), control codes, the page's own keys, and
// typed characters of the host's layout (German included) in CP437 with the physical key's scan
// code.

#include <gtest/gtest.h>

#include "host/web/key_map.h"

namespace {

using host::BiosKey;
using host::KeyAction;
using host::KeyModifiers;

struct KeyDownCase {
  const char* name;
  const char* code;
  const char* key;
  KeyModifiers modifiers;
  KeyAction action;
  BiosKey bios;
};

class WebKeyDownTest : public ::testing::TestWithParam<KeyDownCase> {};

TEST_P(WebKeyDownTest, MapsToTheBiosKeystroke) {
  const KeyDownCase& c = GetParam();
  const host::KeyDownResult result = host::web::MapKeyDown(c.code, c.key, c.modifiers);
  EXPECT_EQ(result.action, c.action);
  if (c.action == KeyAction::Bios) {
    EXPECT_EQ(result.key, c.bios);
  }
}

constexpr KeyModifiers kNone{}, kCtrl{true, false, false}, kAlt{false, true, false};
constexpr KeyModifiers kShift{false, false, true}, kAltGrOnWindows{true, true, false};

INSTANTIATE_TEST_SUITE_P(
    Keys, WebKeyDownTest,
    ::testing::Values(
        KeyDownCase{"Up", "ArrowUp", "ArrowUp", kNone, KeyAction::Bios, {0, 0x48}},
        KeyDownCase{"PageDown", "PageDown", "PageDown", kNone, KeyAction::Bios, {0, 0x51}},
        KeyDownCase{"KeypadHomeNumLockOff", "Numpad7", "Home", kNone, KeyAction::Bios, {0, 0x47}},
        KeyDownCase{"KeypadDigitNumLockOn", "Numpad7", "7", kNone, KeyAction::Bios, {'7', 0x47}},
        KeyDownCase{"Enter", "Enter", "Enter", kNone, KeyAction::Bios, {0x0D, 0x1C}},
        KeyDownCase{"KeypadEnter", "NumpadEnter", "Enter", kNone, KeyAction::Bios, {0x0D, 0x1C}},
        KeyDownCase{"Esc", "Escape", "Escape", kNone, KeyAction::Bios, {0x1B, 0x01}},
        KeyDownCase{"Backspace", "Backspace", "Backspace", kNone, KeyAction::Bios, {0x08, 0x0E}},
        KeyDownCase{"Tab", "Tab", "Tab", kNone, KeyAction::Bios, {0x09, 0x0F}},
        KeyDownCase{"ShiftTab", "Tab", "Tab", kShift, KeyAction::Bios, {0, 0x0F}},
        KeyDownCase{"F2", "F2", "F2", kNone, KeyAction::Bios, {0, 0x3C}},
        KeyDownCase{"F7", "F7", "F7", kNone, KeyAction::Bios, {0, 0x41}},
        KeyDownCase{"F1", "F1", "F1", kNone, KeyAction::KeyHelp, {}},
        // The window's chooser of disks has no place on the page: F3 is the program's.
        KeyDownCase{"F3", "F3", "F3", kNone, KeyAction::Bios, {0, 0x3D}},
        KeyDownCase{"F8", "F8", "F8", kNone, KeyAction::Mute, {}},
        KeyDownCase{"F9", "F9", "F9", kNone, KeyAction::VolumeDown, {}},
        KeyDownCase{"F10", "F10", "F10", kNone, KeyAction::VolumeUp, {}},
        KeyDownCase{"F11", "F11", "F11", kNone, KeyAction::ToggleFullscreen, {}},
        KeyDownCase{"AltEnter", "Enter", "Enter", kAlt, KeyAction::ToggleFullscreen, {}},
        KeyDownCase{"F12", "F12", "F12", kNone, KeyAction::Screenshot, {}},
        KeyDownCase{"ShiftF12", "F12", "F12", kShift, KeyAction::RawScreenshot, {}},
        KeyDownCase{"Pause", "Pause", "Pause", kNone, KeyAction::Pause, {}},
        KeyDownCase{"CtrlPause", "Pause", "Pause", kCtrl, KeyAction::CtrlBreak, {}},
        KeyDownCase{"CtrlA", "KeyA", "a", kCtrl, KeyAction::Bios, {0x01, 0x1E}},
        KeyDownCase{"GermanCtrlZ", "KeyY", "z", kCtrl, KeyAction::Bios, {0x1A, 0x15}},
        KeyDownCase{"Letter", "KeyP", "p", kNone, KeyAction::Bios, {'p', 0x19}},
        KeyDownCase{"ShiftedLetter", "KeyP", "P", kShift, KeyAction::Bios, {'P', 0x19}},
        KeyDownCase{"GermanZ", "KeyY", "z", kNone, KeyAction::Bios, {'z', 0x15}},
        KeyDownCase{"GermanUmlautO", "Semicolon", "ö", kNone, KeyAction::Bios, {0x94, 0x27}},
        KeyDownCase{"GermanUmlautA", "Quote", "Ä", kShift, KeyAction::Bios, {0x8E, 0x28}},
        KeyDownCase{"GermanUmlautU", "BracketLeft", "ü", kNone, KeyAction::Bios, {0x81, 0x1A}},
        KeyDownCase{"GermanSharpS", "Minus", "ß", kNone, KeyAction::Bios, {0xE1, 0x0C}},
        KeyDownCase{"GermanAltGrAt", "KeyQ", "@", kAltGrOnWindows, KeyAction::Bios, {'@', 0x10}},
        KeyDownCase{"Space", "Space", " ", kNone, KeyAction::Bios, {' ', 0x39}},
        KeyDownCase{"NoCp437Form", "KeyE", "€", kAltGrOnWindows, KeyAction::None, {}},
        KeyDownCase{"DeadKey", "Equal", "Dead", kNone, KeyAction::None, {}},
        KeyDownCase{"Unidentified", "", "Unidentified", kNone, KeyAction::None, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
