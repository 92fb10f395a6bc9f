#pragma once
// The host keyboard as BIOS keystrokes: pure functions from SDL key events and text input to
// (character, scan code) pairs, and the keys the window keeps for itself (host_keys.h).
//
// Keys that type nothing (arrows, Page Up/Down, Home, End, Insert, Delete, F1–F10, the keypad's
// navigation keys with Num Lock off) give character 0 and their scan code, as the BIOS does; Esc,
// Enter, Backspace and Tab give their control characters; Ctrl+letter gives the control code
// (Ctrl+A = 1). Everything that types a character comes through text input, so the host's layout
// decides the character (a German keyboard types ä as CP437 84h); its scan code is that of the
// physical key, as a DOS keyboard driver for that layout reports it.

#include <SDL.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/common/host_keys.h"

namespace host::sdl {

KeyDownResult MapKeyDown(SDL_Keycode keycode, SDL_Scancode scancode, Uint16 modifiers);

// The keystrokes typed by one text input event. `lastScancode` is the key pressed just before
// (SDL_SCANCODE_UNKNOWN when none): it gives the first character its scan code; others get 0.
// Characters without a CP437 form and control characters type nothing.
std::vector<BiosKey> MapTextInput(std::string_view utf8, SDL_Scancode lastScancode);

// The PC keyboard's scan code of a physical key (0 for a key the BIOS does not know).
std::uint8_t PcScanCode(SDL_Scancode scancode);

}  // namespace host::sdl
