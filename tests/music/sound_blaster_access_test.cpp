// Detection, the bounded DSP writes and the handler's per-sample output protocol, against
// scripted cards on the six bases whose every port access is logged.

#include "music/sound_blaster_access.h"

#include <gtest/gtest.h>

#include "fake_ports.h"
#include "platform/pc/sound_blaster.h"
#include "support/music_machine.h"

namespace {

using musictest::Accesses;
using musictest::bus;
using musictest::FakeCard;
using musictest::In;
using musictest::Out;
using musictest::PortAccess;

constexpr FakeCard kCard{.present = true};

void SetUpCards(std::array<FakeCard, 6> cards) {
  platform::MachineConfig config;
  config.soundCardPresent = false;
  support::ResetMusicMachine({}, config);
  musictest::ClaimCards(cards);
}

// The reset pulse of a probe at `base`.
std::vector<PortAccess> ResetPulse(std::uint16_t base) {
  const std::uint16_t reset = base + 6;
  return {Out(reset, 1),   In(reset, 0xFF), In(reset, 0xFF),
          In(reset, 0xFF), In(reset, 0xFF), Out(reset, 0)};
}

// The traffic of a probe at an empty base: every status read finds bit 7 set (FFh), every
// data byte is FFh.
std::vector<PortAccess> EmptyBaseProbe(std::uint16_t base) {
  std::vector<PortAccess> expected = ResetPulse(base);
  for (int attempt = 0; attempt < 6; ++attempt) {
    expected.push_back(In(base + 0x0E, 0xFF));
    expected.push_back(In(base + 0x0A, 0xFF));
  }
  return expected;
}

TEST(DetectSoundBlasterTest, CardAt210GivesItsPortAfterTheFullProtocol) {
  SetUpCards({kCard});
  EXPECT_EQ(music::DetectSoundBlaster(), 0x21C);
  std::vector<PortAccess> expected = ResetPulse(0x210);
  for (PortAccess access : {In(0x21E, 0xFF), In(0x21A, 0xAA), Out(0x216, 1), Out(0x216, 0),
                            In(0x21C, 0x7F), Out(0x21C, 0xD1), In(0x21C, 0x7F)}) {
    expected.push_back(access);
  }
  EXPECT_EQ(bus.log, expected);
}

TEST(DetectSoundBlasterTest, NoCardProbesAllSixBasesInOrderAndGivesZero) {
  SetUpCards({});
  EXPECT_EQ(music::DetectSoundBlaster(), 0);
  std::vector<PortAccess> expected;
  for (std::uint16_t base = 0x210; base <= 0x260; base += 0x10) {
    for (PortAccess access : EmptyBaseProbe(base)) expected.push_back(access);
  }
  EXPECT_EQ(bus.log, expected);
}

TEST(DetectSoundBlasterTest, CardAt220IsFoundAfterTheSixAttemptsAt210) {
  SetUpCards({FakeCard{}, kCard});
  EXPECT_EQ(music::DetectSoundBlaster(), 0x22C);
  EXPECT_EQ(Accesses(0x210, 0x21F), EmptyBaseProbe(0x210));
  EXPECT_TRUE(Accesses(0x230, 0x26F).empty());
}

struct DetectCase {
  const char* name;
  std::array<FakeCard, 6> cards;
  std::uint16_t expected;
};

class DetectSoundBlasterCases : public testing::TestWithParam<DetectCase> {};

TEST_P(DetectSoundBlasterCases, GivesTheFirstCardThatAnswersAndBecomesReady) {
  SetUpCards(GetParam().cards);
  EXPECT_EQ(music::DetectSoundBlaster(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cards, DetectSoundBlasterCases,
    testing::Values(
        DetectCase{"LowerOfTwoBases", {FakeCard{}, FakeCard{}, kCard, FakeCard{}, kCard}, 0x23C},
        DetectCase{"WrongAnswerMovesOn",
                   {FakeCard{.present = true, .answer = 0x55}, FakeCard{}, FakeCard{}, kCard},
                   0x24C},
        DetectCase{"AnswerOnLastPoll",
                   {FakeCard{.present = true, .answerAfterPolls = 6 * 512 - 1}},
                   0x21C},
        DetectCase{"AnswerTooLate", {FakeCard{.present = true, .answerAfterPolls = 6 * 512}}, 0},
        DetectCase{
            "ReadyOnLastPoll", {FakeCard{.present = true, .busyPolls = 10 * 255 - 1}}, 0x21C},
        DetectCase{"NeverReady", {FakeCard{.present = true, .busyPolls = 10 * 255}}, 0},
        DetectCase{"BusyForeverStopsTheSearch",
                   {FakeCard{.present = true, .busyForever = true}, kCard},
                   0},
        DetectCase{"CardAt260",
                   {FakeCard{}, FakeCard{}, FakeCard{}, FakeCard{}, FakeCard{}, kCard},
                   0x26C}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DetectSoundBlasterTest, BusyForeverTouchesNoLaterBase) {
  SetUpCards({FakeCard{.present = true, .busyForever = true}, kCard});
  EXPECT_EQ(music::DetectSoundBlaster(), 0);
  EXPECT_TRUE(Accesses(0x220, 0x26F).empty());
  // Speaker-on never went out.
  for (const PortAccess& access : Accesses(0x21C, 0x21C)) EXPECT_FALSE(access.write);
}

TEST(DetectSoundBlasterTest, TwoCallsGiveTheSamePortAndResetTheCardEachTime) {
  SetUpCards({FakeCard{}, kCard});
  EXPECT_EQ(music::DetectSoundBlaster(), 0x22C);
  EXPECT_EQ(music::DetectSoundBlaster(), 0x22C);
  int resets = 0;
  for (const PortAccess& access : Accesses(0x226, 0x226)) resets += access == Out(0x226, 1);
  EXPECT_EQ(resets, 4);
}

TEST(DetectSoundBlasterTest, FindsTheEmulatedCard) {
  platform::MachineConfig config;
  config.soundBlasterBase = 0x240;
  support::ResetMusicMachine({}, config);
  EXPECT_EQ(music::DetectSoundBlaster(), 0x24C);
  EXPECT_TRUE(platform::SpeakerOn());
}

struct WriteCase {
  const char* name;
  int busyPolls;
  bool written;
};

class WriteDspCases : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteDspCases, WaitsAtMost60000Polls) {
  SetUpCards({FakeCard{.present = true, .busyPolls = GetParam().busyPolls}});
  music::dsp.outputPort = 0x21C;
  music::WriteDsp(0x40);
  const std::vector<PortAccess> log = Accesses(0x21C, 0x21C);
  const std::size_t polls = std::size_t(std::min(GetParam().busyPolls + 1, 60'000));
  ASSERT_EQ(log.size(), polls + (GetParam().written ? 1 : 0));
  for (std::size_t i = 0; i < polls; ++i) ASSERT_FALSE(log[i].write);
  if (GetParam().written) {
    EXPECT_EQ(log.back(), Out(0x21C, 0x40));
  }
}

INSTANTIATE_TEST_SUITE_P(Polls, WriteDspCases,
                         testing::Values(WriteCase{"Ready", 0, true},
                                         WriteCase{"ReadyOnLastPoll", 59'999, true},
                                         WriteCase{"StaysBusy", 60'000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// One interrupt with four silent channels and no tick due.
class SampleOutputTest : public testing::Test {
 protected:
  void Interrupt(FakeCard card) {
    SetUpCards({card});
    musictest::ClaimSystemPorts();
    music::dsp.outputPort = 0x21C;
    music::sequencer.tickCountdown = 1000;
    music::MusicInterrupt();
  }
};

TEST_F(SampleOutputTest, ReadyDspGetsCommandThenSampleThenEndOfInterrupt) {
  Interrupt(kCard);
  EXPECT_EQ(bus.log, (std::vector<PortAccess>{In(0x21C, 0x7F), Out(0x21C, 0x10), In(0x21C, 0x7F),
                                              Out(0x21C, 0x80), Out(0x20, 0x20)}));
  EXPECT_EQ(music::sequencer.tickCountdown, 999);
}

TEST_F(SampleOutputTest, DspBusyBeyondTheBoundGetsNeitherByteAndTheSongGoesOn) {
  Interrupt(FakeCard{.present = true, .busyForever = true});
  std::vector<PortAccess> expected(music::kSampleReadyPolls, In(0x21C, 0xFF));
  expected.push_back(Out(0x20, 0x20));
  EXPECT_EQ(bus.log, expected);
  EXPECT_EQ(music::sequencer.tickCountdown, 999);
}

TEST_F(SampleOutputTest, SampleWaitBoundDropsOnlyTheSample) {
  Interrupt(FakeCard{.present = true, .busyAfterWritePolls = music::kSampleReadyPolls});
  std::vector<PortAccess> expected{In(0x21C, 0x7F), Out(0x21C, 0x10)};
  for (int i = 0; i < music::kSampleReadyPolls; ++i) expected.push_back(In(0x21C, 0xFF));
  expected.push_back(Out(0x20, 0x20));
  EXPECT_EQ(bus.log, expected);
}

TEST_F(SampleOutputTest, SampleWaitOnItsLastPollStillSends) {
  Interrupt(FakeCard{.present = true, .busyAfterWritePolls = music::kSampleReadyPolls - 1});
  ASSERT_GE(bus.log.size(), 2u);
  EXPECT_EQ(bus.log[bus.log.size() - 2], Out(0x21C, 0x80));
  EXPECT_EQ(bus.log.back(), Out(0x20, 0x20));
}

}  // namespace
