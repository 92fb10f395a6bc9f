// The whole chain on the emulated PC's virtual clock: detection of the emulated card, the timer
// interrupt at the sample rate, every byte reaching the converter, and the machine given back
// after the stop.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/pc/host_link.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/runtime.h"
#include "support/mod_fixture.h"
#include "support/music_machine.h"

namespace {

class ConverterCapture : public platform::HostLink {
 public:
  platform::Ticks Poll(platform::Ticks) override { return ~platform::Ticks{0}; }
  void ConverterByte(platform::Ticks machineTime, std::uint8_t value) override {
    times.push_back(machineTime);
    bytes.push_back(value);
  }
  std::vector<platform::Ticks> times;
  std::vector<std::uint8_t> bytes;
};

class MusicChainTest : public testing::Test {
 protected:
  void SetUp() override {
    support::ResetMusicMachine({{"mod1.mod", fixtures::BuildMod(fixtures::ExampleModule())}});
    platform::SetHostLink(&capture);
  }
  void TearDown() override {
    music::StopMusic();
    platform::SetHostLink(nullptr);
  }

  static std::uint64_t InterruptsDuring(platform::Ticks duration) {
    const std::uint64_t before = platform::DeliveredTimerInterrupts();
    platform::WaitTicks(duration);
    return platform::DeliveredTimerInterrupts() - before;
  }

  static std::uint32_t TickCount() {
    return platform::MemReadWord(platform::kBiosDataSegment, platform::kBiosTickCount) |
           std::uint32_t(
               platform::MemReadWord(platform::kBiosDataSegment, platform::kBiosTickCount + 2))
               << 16;
  }

  ConverterCapture capture;
};

TEST_F(MusicChainTest, PlayTakesOverTimerAndMaskAndStopGivesThemBack) {
  const platform::InterruptHandler startVector = platform::GetIntVec(8);
  const std::uint8_t maskBefore = platform::PortIn(0x21);
  const std::uint16_t port = music::DetectSoundBlaster();
  ASSERT_EQ(port, 0x22C);
  ASSERT_EQ(music::PlayModule("mod1.mod", port, 8000), 0);
  EXPECT_EQ(platform::PortIn(0x21), 0xFC);
  EXPECT_EQ(platform::GetIntVec(8), &music::MusicInterrupt);

  const std::uint32_t ticksBefore = TickCount();
  // Reload 149: 1,000 interrupts in 149,000 timer input ticks.
  EXPECT_NEAR(double(InterruptsDuring(149 * 1000)), 1000.0, 1.0);
  EXPECT_EQ(TickCount(), ticksBefore);  // the clock-tick service does not run

  music::StopMusic();
  EXPECT_EQ(platform::GetIntVec(8), startVector);
  EXPECT_EQ(platform::PortIn(0x21), maskBefore & 0xFC);
  // Reload 65,536 again: 18.2 a second.
  EXPECT_NEAR(double(InterruptsDuring(65'536 * 20)), 20.0, 1.0);
  EXPECT_GT(TickCount(), ticksBefore);
}

TEST_F(MusicChainTest, FirstSecondReachesTheConverterAsTheMixerMakesIt) {
  // The mixer alone, from the start state PlayModule sets.
  ASSERT_EQ(music::LoadModule("mod1.mod"), 0);
  support::SetTiming8000();
  music::SetSongStart();
  const std::vector<std::uint8_t> expected = support::RenderedSamples(8008);
  music::ReleaseSong();
  ASSERT_NE(std::count(expected.begin(), expected.end(), 128), 8008);

  support::ResetMusicMachine({{"mod1.mod", fixtures::BuildMod(fixtures::ExampleModule())}});
  platform::SetHostLink(&capture);
  const std::uint16_t port = music::DetectSoundBlaster();
  ASSERT_EQ(music::PlayModule("mod1.mod", port, 8000), 0);
  platform::WaitTicks(platform::kPitHz * 11 / 10);
  ASSERT_GE(capture.bytes.size(), expected.size());
  EXPECT_EQ(std::vector<std::uint8_t>(capture.bytes.begin(), capture.bytes.begin() + 8008),
            expected);
  // One byte per interrupt, 149 timer input ticks apart.
  for (std::size_t i = 1; i < 8008; ++i)
    ASSERT_NEAR(double(capture.times[i] - capture.times[i - 1]), 149.0, 6.0) << i;
}

TEST_F(MusicChainTest, ProgramStopRunsStopMusicFirst) {
  const platform::InterruptHandler startVector = platform::GetIntVec(8);
  platform::AddStopHook(music::StopMusic);
  ASSERT_EQ(music::PlayModule("mod1.mod", music::DetectSoundBlaster(), 8000), 0);
  EXPECT_THROW(platform::Halt(0), platform::ProgramStop);
  EXPECT_EQ(platform::GetIntVec(8), startVector);
  EXPECT_EQ(platform::GetHeapStats().blocksInUse, 0u);
}

}  // namespace
