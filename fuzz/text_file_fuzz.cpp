// The graphics-mode lister on a fuzzed text file, on the 640×480 screen the menu leaves: the
// file is read and paged forward and back by typed keys queued in advance, then left with Esc.
// On return every line record is released.

#include <cstddef>
#include <cstdint>

#include "fuzz_machine.h"
#include "listers/graphics_lister.h"
#include "platform/pc/keyboard.h"
#include "platform/runtime/graph.h"

namespace {

using namespace platform;

// "P" pages forward, "H" back, "x" does nothing; the 00h/51h pair of PgDn pages forward. Each
// page costs a full redraw, so the list is short.
constexpr std::uint8_t kTypedKeys[] = {'P', 'x', 'H'};

void ShowTestFile() {
  std::int16_t driver = kVgaDriver, mode = kVgaHi;
  InitGraph(driver, mode, "");
  listers::ShowTextFile("TEXT.TXT", 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MachineConfig config;
  config.memoryKb = 128;
  fuzz::StartMachine(config, {{"TEXT.TXT", fuzz::Bytes(data, data + size)}});
  for (std::uint8_t key : kTypedKeys) PushKey(key, 0);
  PushKey(0, scan::PgDn);
  PushKey(0x1B, scan::Esc);
  const HeapStats before = GetHeapStats();
  if (fuzz::RunProgram(ShowTestFile)) fuzz::ExpectHeapAsBefore(before);
  fuzz::ExpectNoHeapFaults();
  return 0;
}
