// The I/O port bus's table. Unclaimed ports read FFh and ignore writes; a device that claims a
// port without a read or write function gets the empty bus's for it, so no access tests for a
// missing one. The functions of each claim are kept once, as a numbered device; the bus is
// empty from the program's start (the port table is zero) and after every ReleaseAllPorts.

#include "platform/pc/ports.h"

#include <algorithm>
#include <stdexcept>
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

PortBus portBus{.reads = {ReadNothing}, .writes = {WriteNothing}};

namespace {

int devicesInUse = 1;  // the empty bus's functions are device 0
struct PortRange {
  std::uint16_t first, last;
};
std::vector<PortRange> claimedRanges;  // what ReleaseAllPorts gives back to the empty bus

// The number of the device with these functions, added when it is new.
std::uint8_t DeviceNumber(PortReadFunction read, PortWriteFunction write) {
  for (int i = 0; i < devicesInUse; ++i) {
    if (portBus.reads[i] == read && portBus.writes[i] == write) return std::uint8_t(i);
  }
  if (devicesInUse == kMaxPortDevices) throw std::length_error("too many port devices");
  portBus.reads[devicesInUse] = read;
  portBus.writes[devicesInUse] = write;
  return std::uint8_t(devicesInUse++);
}

}  // namespace

// A later claim of the same port replaces the earlier one.
void ClaimPorts(std::uint16_t first, std::uint16_t last, PortDevice device) {
  std::erase_if(timedPorts,
                [&](const TimedPort& timed) { return timed.port >= first && timed.port <= last; });
  const std::uint8_t number = DeviceNumber(device.read != nullptr ? device.read : ReadNothing,
                                           device.write != nullptr ? device.write : WriteNothing);
  std::fill(portBus.device.begin() + first, portBus.device.begin() + last + 1, number);
  claimedRanges.push_back({first, last});
  for (std::uint32_t port = first; port <= last; ++port) {
    if (device.firstMatch != nullptr)
      timedPorts.push_back({std::uint16_t(port), device.firstMatch});
  }
}

void ReleaseAllPorts() {
  for (const PortRange& range : claimedRanges)
    std::fill(portBus.device.begin() + range.first, portBus.device.begin() + range.last + 1, 0);
  claimedRanges.clear();
  timedPorts.clear();
  devicesInUse = 1;
}

std::uint8_t PollPortUntil(std::uint16_t port, std::uint8_t mask, std::uint8_t wanted) {
  const FirstMatchFunction firstMatch = Config().skipStatusPolls ? FirstMatchOf(port) : nullptr;
  for (;;) {
    const std::uint8_t value = PortIn(port);
    if ((value & mask) == wanted) return value;
    if (firstMatch != nullptr)
      SkipPollsBefore(firstMatch(port, mask, wanted, Now() + kCallCostTicks));
  }
}

}  // namespace platform
