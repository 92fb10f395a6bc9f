#include "support/test_machine.h"

#include "platform/runtime/disk.h"
#include "platform/runtime/machine_reset.h"
#include "platform/runtime/runtime.h"

namespace support {

void ResetTestMachine(const platform::MachineConfig& config, DiskFiles files) {
  platform::MountMemory(std::move(files));
  platform::ResetMachine(config);
}

std::optional<int> CatchStop(const std::function<void()>& body) {
  try {
    body();
  } catch (const platform::ProgramStop& stop) {
    return stop.exitCode;
  }
  return std::nullopt;
}

}  // namespace support
