#pragma once
// How the machine clock and the parts that make its events meet: the timer's IRQ0 rises, the
// interrupt controller and the CPU's interrupt flag. Not for program code.
//
// The processor's flag and the host link are open here so that a delivery and a converter byte
// read them without a call; only interrupts.cpp changes the flag and machine.cpp the link.

#include <cstdint>
#include <limits>

#include "platform/pc/machine.h"

namespace platform {

inline constexpr Ticks kNever = std::numeric_limits<Ticks>::max();

class HostLink;
// The host link installed (CurrentHostLink), and the same when it takes the converter's bytes
// (else null), open for the sound card's per-sample byte.
extern HostLink* hostLink;
extern HostLink* converterLink;

// The processor's interrupt flag (CLI/STI) and the number of hardware interrupt handlers
// running (0 in the foreground).
struct ProcessorState {
  bool interruptsEnabled = true;
  int handlerDepth = 0;
};
extern ProcessorState processor;

// Calls the handler at `vector` as the processor enters a hardware interrupt: interrupts are
// disabled while it runs and enabled again on its return.
void RunHardwareInterrupt(std::uint8_t vector);
inline int HardwareInterruptDepth() { return processor.handlerDepth; }

}  // namespace platform
