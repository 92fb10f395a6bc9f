#pragma once
// The keyboard: the BIOS buffer of 15 keystrokes (character and scan code), INT 16h, and the
// pending Ctrl-Break. The console's KeyPressed, ReadKey and CheckBreak build on it (crt.h).

#include <cstdint>

namespace platform {

inline constexpr int kKeyBufferSize = 15;

// Host side: a keystroke arrives. Dropped when the buffer already holds 15 (the BIOS beeps).
void PushKey(std::uint8_t character, std::uint8_t scanCode);
// Keystrokes in the BIOS buffer (a host that must not lose keys waits while it is full).
int BufferedKeys();
// Host side: Ctrl-Break was pressed. As on the PC it also puts a 0000h keystroke into the
// buffer, and leaves a pending break for the console to take.
void PressCtrlBreak();

struct Keystroke {
  std::uint8_t character = 0;
  std::uint8_t scanCode = 0;
};
bool KeyWaiting();    // a keystroke in the buffer
Keystroke TakeKey();  // removes the oldest keystroke; only when one is waiting
bool BreakPending();  // a Ctrl-Break not yet taken
bool TakeBreak();     // whether one was pending; it is taken either way

// BIOS scan codes of the keys the program and the hosts use.
namespace scan {
inline constexpr std::uint8_t Esc = 0x01, Backspace = 0x0E, Tab = 0x0F, Enter = 0x1C;
inline constexpr std::uint8_t F1 = 0x3B, F10 = 0x44, F11 = 0x85, F12 = 0x86;
inline constexpr std::uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D;
inline constexpr std::uint8_t End = 0x4F, Down = 0x50, PgDn = 0x51, Insert = 0x52, Delete = 0x53;
}  // namespace scan

}  // namespace platform
