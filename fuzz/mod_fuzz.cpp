// The MOD loader on a fuzzed module, then two seconds of the sequencer and mixer playing it from
// the timer interrupt, as the shell's music buttons start it. The first input byte sets the
// memory budget (16 to 520 KB), so that every refusal of the loader is reached too; the rest is
// the file. After StopMusic the timer vector is the BIOS's again and the song's memory is back.

#include <cstddef>
#include <cstdint>

#include "fuzz_machine.h"
#include "music/music_control.h"
#include "music/sound_blaster_access.h"
#include "platform/pc/interrupts.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/runtime.h"

namespace {

using namespace platform;

constexpr std::uint32_t kPlayMs = 2000;

void PlayTestModule() {
  music::InitMusic();
  AddStopHook(music::StopMusic);
  const std::uint16_t port = music::DetectSoundBlaster();
  fuzz::Expect(port != 0);
  if (music::PlayModule("SONG.MOD", port, 8000) == 0) Delay(kPlayMs);
  music::StopMusic();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::SplitInput input = fuzz::SplitFirstByte(data, size);
  MachineConfig config;
  config.memoryKb = 16 + 8 * (input.choice % 64);
  fuzz::StartMachine(config, {{"SONG.MOD", std::move(input.file)}});
  const HeapStats before = GetHeapStats();
  if (fuzz::RunProgram(PlayTestModule)) {
    fuzz::Expect(GetIntVec(8) == BiosClockTick);
    fuzz::ExpectHeapAsBefore(before);
  }
  fuzz::ExpectNoHeapFaults();
  return 0;
}
