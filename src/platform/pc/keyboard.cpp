// The keyboard BIOS.
//
// The BIOS buffer holds up to 15 keystrokes of character and scan code; the host pushes them.
// Ctrl-Break, as on the PC, puts a 0000h keystroke into the buffer (so a wait on INT 16h ends)
// and leaves a pending break, which the console takes at its next keyboard or screen operation.

#include "platform/pc/keyboard.h"

#include <array>

#include "platform/pc/devices.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/machine.h"

namespace platform {
namespace {

struct KeyboardState {
  std::array<Keystroke, kKeyBufferSize> buffer{};
  int head = 0;
  int count = 0;
  bool breakPending = false;
};
KeyboardState keyboard;

constexpr std::uint16_t kZeroFlag = 0x0040;

std::uint16_t KeyWord(const Keystroke& key) {
  return std::uint16_t(key.scanCode << 8 | key.character);
}

// INT 16h: 00h waits for a keystroke and removes it; 01h tells whether one waits (zero flag
// clear) and shows it without removing it.
void KeyboardBiosService(Registers& regs) {
  switch (regs.ah()) {
    case 0x00:
      WaitUntil(KeyWaiting);
      regs.ax = KeyWord(TakeKey());
      break;
    case 0x01:
      if (KeyWaiting()) {
        regs.flags &= std::uint16_t(~kZeroFlag);
        regs.ax = KeyWord(keyboard.buffer[keyboard.head]);
      } else {
        regs.flags |= kZeroFlag;
        IdlePoll();
      }
      break;
    default:
      break;
  }
}

}  // namespace

void ResetKeyboard() {
  keyboard = KeyboardState{};
  RegisterSoftwareInterrupt(0x16, KeyboardBiosService);
}

void PushKey(std::uint8_t character, std::uint8_t scanCode) {
  if (keyboard.count == kKeyBufferSize) return;
  keyboard.buffer[(keyboard.head + keyboard.count) % kKeyBufferSize] = {character, scanCode};
  ++keyboard.count;
}

void PressCtrlBreak() {
  PushKey(0, 0);
  keyboard.breakPending = true;
}

int BufferedKeys() { return keyboard.count; }

bool KeyWaiting() { return keyboard.count > 0; }

Keystroke TakeKey() {
  const Keystroke key = keyboard.buffer[keyboard.head];
  keyboard.head = (keyboard.head + 1) % kKeyBufferSize;
  --keyboard.count;
  return key;
}

bool BreakPending() { return keyboard.breakPending; }

bool TakeBreak() {
  const bool pending = keyboard.breakPending;
  keyboard.breakPending = false;
  return pending;
}

}  // namespace platform
