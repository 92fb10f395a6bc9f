#pragma once
// The I/O port bus. Devices claim port ranges at reset; unclaimed ports read FFh and ignore
// writes. Dispatch is a table lookup, so port traffic stays cheap.

#include <cstdint>

namespace platform {

std::uint8_t PortIn(std::uint16_t port);
void PortOut(std::uint16_t port, std::uint8_t value);

struct PortDevice {
  std::uint8_t (*read)(std::uint16_t port) = nullptr;          // null: reads FFh
  void (*write)(std::uint16_t port, std::uint8_t value) = nullptr;  // null: writes ignored
};

void ClaimPorts(std::uint16_t first, std::uint16_t last, PortDevice device);
void ReleaseAllPorts();  // used by ResetMachine before the devices claim theirs again

}  // namespace platform
