#include "platform/pc/system_control.h"

#include "platform/pc/ports.h"

namespace platform {
namespace {

constexpr std::uint16_t kPort = 0x61;

struct SystemControlState {
  std::uint8_t value = 0;
};
SystemControlState systemControl;

std::uint8_t ReadPort(std::uint16_t) { return systemControl.value; }
void WritePort(std::uint16_t, std::uint8_t value) { systemControl.value = value; }

}  // namespace

void ResetSystemControl() {
  systemControl = SystemControlState{};
  ClaimPorts(kPort, kPort, {ReadPort, WritePort});
}

std::uint8_t SystemControlPort() { return systemControl.value; }

}  // namespace platform
