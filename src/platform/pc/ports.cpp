// The I/O port bus's table. Unclaimed ports read FFh and ignore writes; a device that claims a
// port without a read or write function gets the empty bus's for it, so no access tests for a
// missing one.

#include "platform/pc/ports.h"

namespace platform {
namespace {

std::uint8_t ReadNothing(std::uint16_t) { return 0xFF; }
void WriteNothing(std::uint16_t, std::uint8_t) {}

}  // namespace

PortBus portBus;

// A later claim of the same port replaces the earlier one.
void ClaimPorts(std::uint16_t first, std::uint16_t last, PortDevice device) {
  for (std::uint32_t port = first; port <= last; ++port) {
    portBus.read[port] = device.read != nullptr ? device.read : ReadNothing;
    portBus.write[port] = device.write != nullptr ? device.write : WriteNothing;
  }
}

void ReleaseAllPorts() { ClaimPorts(0x0000, 0xFFFF, {}); }

namespace {
// The bus is empty from the program's start, before the first machine reset. (Filled when the
// program starts rather than stored in the binary, where every entry would need a relocation.)
const bool emptyAtStart = (ReleaseAllPorts(), true);
}  // namespace

}  // namespace platform
