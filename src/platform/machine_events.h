#pragma once
// How the machine clock and the parts that make its events meet: the timer's IRQ0 rises, the
// interrupt controller and the CPU's interrupt flag. Not for program code.

#include <cstdint>
#include <limits>

#include "platform/machine.h"

namespace platform {

inline constexpr Ticks kNever = std::numeric_limits<Ticks>::max();

// Runs what is due at the current machine time: the host poll, an interrupt that may be
// delivered, each timer rise that has come. Devices call it when they change the timer or
// unblock an interrupt, so that a latched request is delivered at once.
void ServiceDueEvents();

// Calls the handler at `vector` as the processor enters a hardware interrupt: interrupts are
// disabled while it runs and enabled again on its return.
void RunHardwareInterrupt(std::uint8_t vector);
// Number of hardware interrupt handlers running (0 in the foreground).
int HardwareInterruptDepth();

}  // namespace platform
