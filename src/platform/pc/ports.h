#pragma once
// The I/O port bus. Devices claim port ranges at reset; unclaimed ports read FFh and ignore
// writes. Dispatch is a table lookup and a direct call of the device's function, inline at the
// caller, so port traffic stays cheap.

#include <array>
#include <cstdint>

#include "platform/pc/machine.h"

namespace platform {

struct PortDevice {
  std::uint8_t (*read)(std::uint16_t port) = nullptr;               // null: reads FFh
  void (*write)(std::uint16_t port, std::uint8_t value) = nullptr;  // null: writes ignored
};

void ClaimPorts(std::uint16_t first, std::uint16_t last, PortDevice device);
void ReleaseAllPorts();  // used by ResetMachine before the devices claim theirs again

// The bus's table: every port's read and write function (the empty bus's for unclaimed ports).
// Open for the inline PortIn and PortOut; only ClaimPorts and ReleaseAllPorts change it.
struct PortBus {
  std::array<std::uint8_t (*)(std::uint16_t port), 0x10000> read;
  std::array<void (*)(std::uint16_t port, std::uint8_t value), 0x10000> write;
};
extern PortBus portBus;

inline std::uint8_t PortIn(std::uint16_t port) {
  PlatformCall();
  return portBus.read[port](port);
}

inline void PortOut(std::uint16_t port, std::uint8_t value) {
  PlatformCall();
  portBus.write[port](port, value);
}

}  // namespace platform
