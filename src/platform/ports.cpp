// The I/O port bus: a table of one device index per port, so that a port access is a platform
// call, a table lookup and the device's function.

#include "platform/ports.h"

#include <array>
#include <vector>

#include "platform/machine.h"

namespace platform {
namespace {

constexpr std::uint16_t kUnclaimed = 0xFFFF;

struct PortBus {
  std::array<std::uint16_t, 0x10000> deviceOf;  // index into `devices`, kUnclaimed when none
  std::vector<PortDevice> devices;
  PortBus() { deviceOf.fill(kUnclaimed); }
};
PortBus bus;

}  // namespace

std::uint8_t PortIn(std::uint16_t port) {
  PlatformCall();
  const std::uint16_t index = bus.deviceOf[port];
  if (index == kUnclaimed || bus.devices[index].read == nullptr) return 0xFF;
  return bus.devices[index].read(port);
}

void PortOut(std::uint16_t port, std::uint8_t value) {
  PlatformCall();
  const std::uint16_t index = bus.deviceOf[port];
  if (index == kUnclaimed || bus.devices[index].write == nullptr) return;
  bus.devices[index].write(port, value);
}

// Every claim gets its own device slot; a later claim of the same port replaces the earlier one.
void ClaimPorts(std::uint16_t first, std::uint16_t last, PortDevice device) {
  const auto index = std::uint16_t(bus.devices.size());
  bus.devices.push_back(device);
  for (std::uint32_t port = first; port <= last; ++port) bus.deviceOf[port] = index;
}

void ReleaseAllPorts() {
  bus.deviceOf.fill(kUnclaimed);
  bus.devices.clear();
}

}  // namespace platform
