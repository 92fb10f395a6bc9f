// The keyboard BIOS and the console's key input.
//
// The BIOS buffer holds up to 15 keystrokes of character and scan code; the host pushes them.
// ReadKey hands out an extended keystroke (character 0) as 0 followed by its scan code at the
// next call. Ctrl-Break, as on the PC, puts a 0000h keystroke into the buffer (so a wait on
// INT 16h ends) and leaves a pending break that the console's next keyboard or screen operation
// turns into the Ctrl-Break stop while CheckBreak is on; with CheckBreak off it is dropped there.

#include "platform/keyboard.h"

#include <array>

#include "platform/devices.h"
#include "platform/interrupts.h"
#include "platform/machine.h"
#include "platform/runtime.h"

namespace platform {
namespace {

struct Keystroke {
  std::uint8_t character = 0;
  std::uint8_t scanCode = 0;
};

struct KeyboardState {
  std::array<Keystroke, kKeyBufferSize> buffer{};
  int head = 0;
  int count = 0;
  bool breakPending = false;
  bool checkBreak = true;
  bool scanCodeNext = false;  // ReadKey gave the 0 of an extended key
  std::uint8_t pendingScanCode = 0;
};
KeyboardState keyboard;

constexpr std::uint16_t kZeroFlag = 0x0040;

Keystroke TakeKey() {
  const Keystroke key = keyboard.buffer[keyboard.head];
  keyboard.head = (keyboard.head + 1) % kKeyBufferSize;
  --keyboard.count;
  return key;
}

bool KeyWaiting() { return keyboard.count > 0; }

bool ConsoleKeyOrBreak() {
  return keyboard.count > 0 || (keyboard.breakPending && keyboard.checkBreak);
}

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

bool KeyPressed() {
  PlatformCall();
  CheckCtrlBreak();
  if (keyboard.scanCodeNext || KeyWaiting()) return true;
  IdlePoll();
  return false;
}

std::uint8_t ReadKey() {
  PlatformCall();
  CheckCtrlBreak();
  if (keyboard.scanCodeNext) {
    keyboard.scanCodeNext = false;
    return keyboard.pendingScanCode;
  }
  WaitUntil(ConsoleKeyOrBreak);
  CheckCtrlBreak();
  const Keystroke key = TakeKey();
  if (key.character == 0) {
    keyboard.scanCodeNext = true;
    keyboard.pendingScanCode = key.scanCode;
  }
  return key.character;
}

void SetCheckBreak(bool on) { keyboard.checkBreak = on; }

bool CheckBreak() { return keyboard.checkBreak; }

void CheckCtrlBreak() {
  if (!keyboard.breakPending) return;
  keyboard.breakPending = false;
  if (keyboard.checkBreak) Halt(kCtrlBreakExitCode);
}

}  // namespace platform
