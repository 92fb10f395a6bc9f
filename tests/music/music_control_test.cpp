// Music control against recording stand-ins for the timer, the interrupt controller, port 61h
// and a card at 220h: the port writes of PlayModule and StopMusic in their order, the idle and
// failure paths that write nothing, a second song while one plays, and the timing values.

#include "music/music_control.h"

#include <gtest/gtest.h>

#include "fake_ports.h"
#include "platform/pc/interrupts.h"
#include "platform/runtime/heap.h"
#include "support/mod_fixture.h"
#include "support/music_machine.h"

namespace {

using musictest::bus;
using musictest::In;
using musictest::Out;
using musictest::PortAccess;

constexpr std::uint8_t kMaskBefore = 0xBB;

fixtures::ModModule SpeedSong(std::uint8_t speed) {
  fixtures::ModModule module;
  module.samples.push_back(fixtures::SineSample(64, 100));
  module.patterns.resize(1);
  module.patterns[0].At(0, 1) = {1, 428, 0xF, speed};
  return module;
}

class MusicControlTest : public testing::Test {
 protected:
  void SetUp() override {
    SetUpWith({{"mod1.mod", fixtures::BuildMod(SpeedSong(3))},
               {"mod2.mod", fixtures::BuildMod(SpeedSong(4))}});
  }

  void SetUpWith(std::map<std::string, support::Bytes> files, std::uint32_t memoryKb = 400) {
    platform::MachineConfig config;
    config.soundCardPresent = false;
    config.memoryKb = memoryKb;
    // The logs hold the program's own traffic: at the period pace the BIOS clock tick would come
    // in while the module loads.
    config.pace = platform::Pace::Fast;
    support::ResetMusicMachine(std::move(files), config);
    startVector = platform::GetIntVec(8);
    musictest::ClaimCards({musictest::FakeCard{}, musictest::FakeCard{.present = true}});
    musictest::ClaimSystemPorts();
    bus.interruptMask = kMaskBefore;
  }

  // Runs `count` interrupts by calling the handler.
  static void Interrupts(int count) {
    for (int i = 0; i < count; ++i) music::MusicInterrupt();
  }

  platform::InterruptHandler startVector = nullptr;
};

const std::vector<PortAccess> kPlayTraffic{
    In(0x22C, 0x7F),       Out(0x22C, 0x40), In(0x22C, 0x7F), Out(0x22C, 0xCE),
    In(0x21, kMaskBefore), Out(0x21, 0xFC),  Out(0x43, 0x36), Out(0x40, 149),
    Out(0x40, 0),          In(0x61, 0x30),   Out(0x61, 0x33), Out(0x43, 0x90)};

const std::vector<PortAccess> kStopTraffic{Out(0x21, 0xFF), Out(0x43, 0x36), Out(0x40, 0),
                                           Out(0x40, 0),    Out(0x21, 0xB8), In(0x61, 0x33),
                                           Out(0x61, 0x30)};

TEST_F(MusicControlTest, StopWhileIdleWritesNoPortAndSetsNoVector) {
  music::StopMusic();
  EXPECT_TRUE(bus.log.empty());
  EXPECT_EQ(platform::GetIntVec(8), startVector);
}

TEST_F(MusicControlTest, PlayWritesItsPortsInOrderAndInstallsTheHandler) {
  ASSERT_EQ(music::PlayModule("mod1.mod", 0x22C, 8000), 0);
  EXPECT_EQ(bus.log, kPlayTraffic);
  EXPECT_EQ(platform::GetIntVec(8), &music::MusicInterrupt);
  EXPECT_TRUE(platform::InterruptsEnabled());
  EXPECT_EQ(music::dsp.outputPort, 0x22C);
}

TEST_F(MusicControlTest, StopGivesEverythingBackInOrderAndReleasesTheSong) {
  ASSERT_EQ(music::PlayModule("mod1.mod", 0x22C, 8000), 0);
  bus.log.clear();
  music::StopMusic();
  EXPECT_EQ(bus.log, kStopTraffic);
  EXPECT_EQ(platform::GetIntVec(8), startVector);
  EXPECT_TRUE(platform::InterruptsEnabled());
  EXPECT_EQ(platform::GetHeapStats().blocksInUse, 0u);
  EXPECT_EQ(platform::GetHeapStats().wrongSizeFrees, 0u);
  bus.log.clear();
  music::StopMusic();
  EXPECT_TRUE(bus.log.empty());
}

TEST_F(MusicControlTest, FailedLoadTouchesNoPortAndNoVector) {
  EXPECT_EQ(music::PlayModule("missing.mod", 0x22C, 8000), 1);
  EXPECT_TRUE(bus.log.empty());
  EXPECT_EQ(platform::GetIntVec(8), startVector);

  SetUpWith({{"mod1.mod", fixtures::BuildMod(SpeedSong(3))}}, 8);  // 8 KB: below file + 10 KB
  EXPECT_EQ(music::PlayModule("mod1.mod", 0x22C, 8000), 2);
  EXPECT_TRUE(bus.log.empty());
  EXPECT_EQ(platform::GetIntVec(8), startVector);
  EXPECT_EQ(platform::GetHeapStats().blocksInUse, 0u);
  music::StopMusic();
  EXPECT_TRUE(bus.log.empty());
}

TEST_F(MusicControlTest, PlayWhilePlayingStopsFirstAndTheFirstMaskIsRestoredAtTheEnd) {
  ASSERT_EQ(music::PlayModule("mod1.mod", 0x22C, 8000), 0);
  bus.log.clear();
  ASSERT_EQ(music::PlayModule("mod2.mod", 0x22C, 8000), 0);
  std::vector<PortAccess> expected = kStopTraffic;
  for (PortAccess access : kPlayTraffic) {
    if (access.port == 0x21 && !access.write) access.value = 0xB8;  // the mask the stop left
    if (access.port == 0x61 && !access.write) access.value = 0x30;
    expected.push_back(access);
  }
  EXPECT_EQ(bus.log, expected);
  EXPECT_EQ(platform::GetHeapStats().wrongSizeFrees, 0u);
  music::StopMusic();
  EXPECT_EQ(bus.interruptMask, kMaskBefore & 0xFC);
  EXPECT_EQ(platform::GetIntVec(8), startVector);
  EXPECT_EQ(platform::GetHeapStats().blocksInUse, 0u);
}

TEST_F(MusicControlTest, PlaySetsTheSongStartAndKeepsTheRest) {
  music::sequencer.channels[1].step = 0x1234;
  music::sequencer.channels[1].effect = 0xA;
  ASSERT_EQ(music::PlayModule("mod1.mod", 0x22C, 8000), 0);
  EXPECT_EQ(music::sequencer.songPosition, 0);
  EXPECT_EQ(music::sequencer.currentPattern, music::song.patterns[0]);
  EXPECT_EQ(music::sequencer.cellCursor, 0);
  EXPECT_EQ(music::sequencer.tickCountdown, 1);
  EXPECT_EQ(music::sequencer.speed, 6);
  EXPECT_EQ(music::sequencer.speedCountdown, 6);
  for (const music::ChannelState& channel : music::sequencer.channels) {
    EXPECT_EQ(channel.sampleNumber, 0);
    EXPECT_EQ(channel.volume, 64);
    EXPECT_EQ(channel.data, nullptr);
  }
  EXPECT_EQ(music::sequencer.channels[1].step, 0x0034);
  EXPECT_EQ(music::sequencer.channels[1].effect, 0xA);
}

TEST_F(MusicControlTest, NextSongStartsWithTheSpeedTheLastOneLeft) {
  ASSERT_EQ(music::PlayModule("mod1.mod", 0x22C, 8000), 0);
  Interrupts(1 + 5 * 160);  // the sixth tick reads row 0 with F03
  EXPECT_EQ(music::sequencer.speed, 3);
  music::StopMusic();
  ASSERT_EQ(music::PlayModule("mod2.mod", 0x22C, 8000), 0);
  EXPECT_EQ(music::sequencer.speed, 3);
  EXPECT_EQ(music::sequencer.speedCountdown, 3);
  Interrupts(1 + 2 * 160);  // so its row 0 comes at the third tick
  EXPECT_EQ(music::sequencer.speed, 4);
}

struct TimingCase {
  std::uint16_t rate;
  std::uint16_t divisor;
  std::uint16_t samplesPerTick;
  std::uint32_t stepNumerator;
};

class MusicTiming : public MusicControlTest, public testing::WithParamInterface<TimingCase> {};

TEST_P(MusicTiming, RateGivesTimingValuesAndTheDivisorsLowByte) {
  const TimingCase& c = GetParam();
  ASSERT_EQ(music::PlayModule("mod1.mod", 0x22C, c.rate), 0);
  EXPECT_EQ(music::sequencer.timerDivisor, c.divisor);
  EXPECT_EQ(music::sequencer.samplesPerTick, c.samplesPerTick);
  EXPECT_EQ(music::sequencer.stepNumerator, c.stepNumerator);
  const std::vector<PortAccess> timer = musictest::Accesses(0x40, 0x40);
  EXPECT_EQ(timer, (std::vector<PortAccess>{Out(0x40, std::uint8_t(c.divisor)), Out(0x40, 0)}));
}

INSTANTIATE_TEST_SUITE_P(
    Rates, MusicTiming,
    testing::Values(TimingCase{8000, 149, 160, 114'432}, TimingCase{11025, 108, 220, 82'944},
                    TimingCase{4661, 255, 93, 195'840}, TimingCase{65535, 18, 1325, 13'824},
                    // Below 4,661 the divisor would not fit its byte.
                    TimingCase{4000, 255, 93, 195'840}, TimingCase{0, 255, 93, 195'840}));

}  // namespace
