// The text-mode lister on a fuzzed "artikel.dat": the article "TEST" is searched, stored and
// shown, then scrolled through every direction by keys queued in advance, and left with Esc.
// On return every line record is released.

#include <cstddef>
#include <cstdint>

#include "fuzz_machine.h"
#include "listers/text_lister.h"
#include "platform/pc/keyboard.h"
#include "platform/runtime/crt.h"
#include "shell/launch.h"

namespace {

using namespace platform;

struct Key {
  std::uint8_t character, scanCode;
};

// Down, PgDn, End, Right ×3, Up, PgUp, Home, Left, an ordinary letter, then Esc.
constexpr Key kKeys[] = {{0, scan::Down},  {0, scan::PgDn},  {0, scan::End}, {0, scan::Right},
                         {0, scan::Right}, {0, scan::Right}, {0, scan::Up},  {0, scan::PgUp},
                         {0, scan::Home},  {0, scan::Left},  {'a', 0x1E},    {0x1B, scan::Esc}};

void ShowTestArticle() {
  TextMode(kCo80);
  TextColor(14);
  TextBackground(1);
  ClrScr();
  shell::LoadTextFont();
  listers::ShowArticle("TEST", TextAttr());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  MachineConfig config;
  config.memoryKb = 128;
  fuzz::StartMachine(config, {{"artikel.dat", fuzz::Bytes(data, data + size)}});
  for (const Key& key : kKeys) PushKey(key.character, key.scanCode);
  const HeapStats before = GetHeapStats();
  if (fuzz::RunProgram(ShowTestArticle)) fuzz::ExpectHeapAsBefore(before);
  fuzz::ExpectNoHeapFaults();
  return 0;
}
