#include "fuzz_machine.h"

#include "platform/pc/host_link.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/machine_reset.h"
#include "platform/runtime/runtime.h"

namespace fuzz {
namespace {

// Polled by the machine when machine time reaches the limit: the run has hung.
class HangDetector : public platform::HostLink {
 public:
  platform::Ticks Poll(platform::Ticks machineNow) override {
    if (machineNow >= kMachineTimeLimit) __builtin_trap();
    return kMachineTimeLimit;
  }
};

HangDetector hangDetector;

}  // namespace

void StartMachine(platform::MachineConfig config, std::map<std::string, Bytes> files) {
  config.clock = platform::ClockMode::Virtual;
  config.pace = platform::Pace::Fast;
  platform::MountMemory(std::move(files));
  platform::ResetMachine(config);
  platform::SetHostLink(&hangDetector);
}

bool RunProgram(const std::function<void()>& program) {
  try {
    program();
    return true;
  } catch (const platform::ProgramStop&) {
    return false;
  }
}

void Expect(bool condition) {
  if (!condition) __builtin_trap();
}

void ExpectNoHeapFaults() {
  const platform::HeapStats stats = platform::GetHeapStats();
  Expect(stats.wrongSizeFrees == 0 && stats.unknownFrees == 0);
}

void ExpectHeapAsBefore(const platform::HeapStats& before) {
  const platform::HeapStats now = platform::GetHeapStats();
  Expect(now.blocksInUse == before.blocksInUse && now.bytesInUse == before.bytesInUse);
}

SplitInput SplitFirstByte(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return {};
  return {data[0], Bytes(data + 1, data + size)};
}

}  // namespace fuzz
