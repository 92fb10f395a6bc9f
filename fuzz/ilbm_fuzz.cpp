// The ILBM viewer on a fuzzed picture, in mode 13h as the shell's launch sets it. On return the
// file image is released.

#include <cstddef>
#include <cstdint>

#include "fuzz_machine.h"
#include "pictures/ilbm_viewer.h"
#include "platform/pc/interrupts.h"

namespace {

using namespace platform;

void ShowTestPicture() {
  Registers regs;
  regs.ax = 0x0013;
  Intr(0x10, regs);
  pictures::ShowIlbm("PIC.LBM");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartMachine({}, {{"PIC.LBM", fuzz::Bytes(data, data + size)}});
  const HeapStats before = GetHeapStats();
  if (fuzz::RunProgram(ShowTestPicture)) fuzz::ExpectHeapAsBefore(before);
  fuzz::ExpectNoHeapFaults();
  return 0;
}
