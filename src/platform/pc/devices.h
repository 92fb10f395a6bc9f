#pragma once
// Reset entry points of the PC's own parts. ResetMachine (runtime/machine_reset.h) calls them
// between BeginMachineReset and FinishMachineReset, memory first, so that the clock, ports and
// memory are in place before the devices claim theirs.

#include <cstdint>

#include "platform/pc/machine.h"

namespace platform {

void ResetMemory(Adapter adapter);        // vector table, BIOS data (mode, CRT port), claims
void ResetTimerAndInterruptController();  // PIT, PIC, port 61h, vectors, BIOS clock tick
void ResetKeyboard();                     // BIOS buffer, INT 16h
void ResetMouse(bool present);            // INT 33h
void ResetSoundBlaster(bool present, std::uint16_t basePort);

}  // namespace platform
