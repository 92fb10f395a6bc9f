// The I/O port bus's table. Unclaimed ports read FFh and ignore writes; a device that claims a
// port without a read or write function gets the empty bus's for it, so no access tests for a
// missing one.

#include "platform/pc/ports.h"

#include <algorithm>
#include <vector>

#include "platform/pc/machine_events.h"

namespace platform {
namespace {

std::uint8_t ReadNothing(std::uint16_t) { return 0xFF; }
void WriteNothing(std::uint16_t, std::uint8_t) {}

using FirstMatchFunction = Ticks (*)(std::uint16_t, std::uint8_t, std::uint8_t, Ticks);

// The few ports that can tell when their bits change, kept beside the bus's table.
struct TimedPort {
  std::uint16_t port;
  FirstMatchFunction firstMatch;
};
std::vector<TimedPort> timedPorts;

FirstMatchFunction FirstMatchOf(std::uint16_t port) {
  for (const TimedPort& timed : timedPorts) {
    if (timed.port == port) return timed.firstMatch;
  }
  return nullptr;
}

// Lets the polls pass that would come before `match` and before the next due event: they are
// kCallCostTicks apart and the next one is made for real.
void SkipPollsBefore(Ticks match) {
  const Ticks until = std::min(match, NextEventTime());
  const Ticks now = Now();
  if (until == kNever || until <= now + kCallCostTicks) return;
  const Ticks polls = (until - now - 1) / kCallCostTicks;
  SkipTicks(polls * kCallCostTicks);
}

}  // namespace

PortBus portBus;

// A later claim of the same port replaces the earlier one.
void ClaimPorts(std::uint16_t first, std::uint16_t last, PortDevice device) {
  std::erase_if(timedPorts,
                [&](const TimedPort& timed) { return timed.port >= first && timed.port <= last; });
  for (std::uint32_t port = first; port <= last; ++port) {
    portBus.read[port] = device.read != nullptr ? device.read : ReadNothing;
    portBus.write[port] = device.write != nullptr ? device.write : WriteNothing;
    if (device.firstMatch != nullptr)
      timedPorts.push_back({std::uint16_t(port), device.firstMatch});
  }
}

void ReleaseAllPorts() { ClaimPorts(0x0000, 0xFFFF, {}); }

std::uint8_t PollPortUntil(std::uint16_t port, std::uint8_t mask, std::uint8_t wanted) {
  const FirstMatchFunction firstMatch = Config().skipStatusPolls ? FirstMatchOf(port) : nullptr;
  for (;;) {
    const std::uint8_t value = PortIn(port);
    if ((value & mask) == wanted) return value;
    if (firstMatch != nullptr)
      SkipPollsBefore(firstMatch(port, mask, wanted, Now() + kCallCostTicks));
  }
}

namespace {
// The bus is empty from the program's start, before the first machine reset. (Filled when the
// program starts rather than stored in the binary, where every entry would need a relocation.)
const bool emptyAtStart = (ReleaseAllPorts(), true);
}  // namespace

}  // namespace platform
