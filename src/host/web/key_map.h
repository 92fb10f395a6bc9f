#pragma once
// The browser's keyboard as BIOS keystrokes: pure functions from a key event's `code` (the
// physical key) and `key` (what the host's layout makes of it) to (character, scan code) pairs,
// with the same rules as the window's keyboard.
//
// Keys that type nothing (arrows, Page Up/Down, Home, End, Insert, Delete, F1–F10, the keypad's
// navigation keys with Num Lock off, which the browser reports by their navigation names) give
// character 0 and their scan code; Esc, Enter, Backspace and Tab give their control characters;
// Ctrl+letter gives the control code (Ctrl+A = 1). A key whose `key` is one character types that
// character in code page 437, so the host's layout decides it (a German keyboard types ä as 84h);
// its scan code is that of the physical key. Ctrl+Pause is Ctrl-Break. The page keeps the
// window's own keys (host_keys.h): F1 key help, Pause, F8 mute, F9 and F10 volume, F11 and
// Alt+Enter fullscreen, F12 and Shift+F12 screenshots.

#include <cstdint>
#include <string_view>

#include "host/common/host_keys.h"

namespace host::web {

KeyDownResult MapKeyDown(std::string_view code, std::string_view key, KeyModifiers modifiers);

// The PC keyboard's scan code of a physical key by its `code` (0 for a key the BIOS does not
// know).
std::uint8_t PcScanCode(std::string_view code);

}  // namespace host::web
