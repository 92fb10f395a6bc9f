#pragma once
// The reset of the whole emulated PC: the PC's own parts, the adapter and the run-time.

#include <cstdint>

#include "platform/pc/machine.h"

namespace platform {

// Puts every device, the heap, the open files, the keyboard, the interrupt vectors and the
// clock back into the power-on state for `config`, and removes the host link (a front end
// installs its own after the reset). The mounted disk stays. Tests call it before each case.
void ResetMachine(const MachineConfig& config);

// Reset entry points of the run-time's parts, called by ResetMachine.
void ResetRuntime();  // stop hooks, Random sequence
void ResetHeap(std::uint32_t memoryKb);
void ResetFiles();    // I/O result, check state (the mounted disk stays)
void ResetConsole();  // console state, CheckBreak on, transcript
void ResetGraph();    // graphics library closed, defaults

}  // namespace platform
