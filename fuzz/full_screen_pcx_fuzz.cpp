// The full-screen PCX display on a fuzzed picture, on the 640×480 screen the shell has just
// opened, as for the menu background and kind p entries. On return the line buffer is released.

#include <cstddef>
#include <cstdint>

#include "fuzz_machine.h"
#include "pictures/full_screen_pcx.h"
#include "platform/runtime/graph.h"

namespace {

using namespace platform;

void ShowTestPicture() {
  std::int16_t driver = kVgaDriver, mode = kVgaHi;
  InitGraph(driver, mode, "");
  pictures::ShowFullScreenPcx("PIC.PCX");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartMachine({}, {{"PIC.PCX", fuzz::Bytes(data, data + size)}});
  const HeapStats before = GetHeapStats();
  if (fuzz::RunProgram(ShowTestPicture)) fuzz::ExpectHeapAsBefore(before);
  fuzz::ExpectNoHeapFaults();
  return 0;
}
