#pragma once
// Reset entry points of the platform's parts; ResetMachine calls them in this order, so that the
// clock, ports and memory are in place before the devices claim theirs.

#include <cstdint>

#include "platform/machine.h"

namespace platform {

void ResetMemory(Adapter adapter);        // vector table, BIOS data (mode, CRT port), claims
void ResetTimerAndInterruptController();  // PIT, PIC, port 61h, vectors, BIOS clock tick
void ResetKeyboard();                     // BIOS buffer, INT 16h, CheckBreak on
void ResetRuntime();                      // stop hooks, Random sequence
void ResetHeap(std::uint32_t memoryKb);
void ResetFiles();                        // I/O result, check state (the mounted disk stays)
void ResetVideo(Adapter adapter);         // adapter registers and memory, video BIOS, INT 10h
void ResetConsole();                      // console state and transcript
void ResetGraph();                        // graphics library closed, defaults
void ResetMouse(bool present);            // INT 33h
void ResetSoundBlaster(bool present, std::uint16_t basePort);

}  // namespace platform
