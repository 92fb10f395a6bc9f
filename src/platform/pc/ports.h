#pragma once
// The I/O port bus. Devices claim port ranges at reset; unclaimed ports read FFh and ignore
// writes. Dispatch is two table lookups and a direct call of the device's function, inline at
// the caller, so port traffic stays cheap.

#include <array>
#include <cstdint>

#include "platform/pc/machine.h"

namespace platform {

struct PortDevice {
  std::uint8_t (*read)(std::uint16_t port) = nullptr;               // null: reads FFh
  void (*write)(std::uint16_t port, std::uint8_t value) = nullptr;  // null: writes ignored
  // For a status port that follows the machine clock: the first machine time from `from` on at
  // which a read shows `wanted` in the bits of `mask` (kNever when it never does).
  Ticks (*firstMatch)(std::uint16_t port, std::uint8_t mask, std::uint8_t wanted,
                      Ticks from) = nullptr;
};

using PortReadFunction = std::uint8_t (*)(std::uint16_t port);
using PortWriteFunction = void (*)(std::uint16_t port, std::uint8_t value);

void ClaimPorts(std::uint16_t first, std::uint16_t last, PortDevice device);
void ReleaseAllPorts();  // used by ResetMachine before the devices claim theirs again

// The bus's table: for every port the number of its device's functions in `reads` and
// `writes`, 0 for the empty bus's (FFh, ignored). One byte a port keeps the table small and, as
// only the ports that were ever claimed are written, mostly untouched. Open for the inline
// PortIn and PortOut; only ClaimPorts and ReleaseAllPorts change it.
inline constexpr int kMaxPortDevices = 256;
struct PortBus {
  std::array<std::uint8_t, 0x10000> device{};
  std::array<PortReadFunction, kMaxPortDevices> reads{};
  std::array<PortWriteFunction, kMaxPortDevices> writes{};
};
extern PortBus portBus;

inline std::uint8_t PortIn(std::uint16_t port) {
  PlatformCall();
  return portBus.reads[portBus.device[port]](port);
}

inline void PortOut(std::uint16_t port, std::uint8_t value) {
  PlatformCall();
  portBus.writes[portBus.device[port]](port, value);
}

// The functions a port's accesses call now (the empty bus's for an unclaimed port), for a
// device that passes them on.
inline PortReadFunction PortReader(std::uint16_t port) {
  return portBus.reads[portBus.device[port]];
}
inline PortWriteFunction PortWriter(std::uint16_t port) {
  return portBus.writes[portBus.device[port]];
}

// A program spinning on a status port, `while ((PortIn(port) & mask) != wanted) {}`: reads until
// the bits of `mask` show `wanted` and returns the last value read. On a port that follows the
// clock the polls that would read no change are not made one by one: the machine time moves on
// at once by what they would have cost, never past the next due event (a timer interrupt, the
// host's poll), which comes at the poll where it would have come.
std::uint8_t PollPortUntil(std::uint16_t port, std::uint8_t mask, std::uint8_t wanted);

}  // namespace platform
