// The PCX viewer on a fuzzed picture. The first input byte picks the adapter (VGA, EGA,
// Hercules, none), so that every display path and every refusal is reached; the rest is the
// file. A key is queued for the viewer's final wait. On return both blocks are released.

#include <cstddef>
#include <cstdint>

#include "fuzz_machine.h"
#include "pictures/pcx_viewer.h"
#include "platform/pc/keyboard.h"

namespace {

using namespace platform;

constexpr Adapter kAdapters[] = {Adapter::Vga, Adapter::Ega, Adapter::Hercules, Adapter::None};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::SplitInput input = fuzz::SplitFirstByte(data, size);
  MachineConfig config;
  config.adapter = kAdapters[input.choice % 4];
  fuzz::StartMachine(config, {{"PIC.PCX", std::move(input.file)}});
  PushKey(' ', 0x39);
  const HeapStats before = GetHeapStats();
  if (fuzz::RunProgram([] { pictures::ShowPcx("PIC.PCX"); })) fuzz::ExpectHeapAsBefore(before);
  fuzz::ExpectNoHeapFaults();
  return 0;
}
