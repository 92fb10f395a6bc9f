// The Sound Blaster DSP's port protocol: the reset answer, the status bits, the busy time after a
// write, the commands with their argument bytes, and the converter bytes with their machine times.

#include "platform/pc/sound_blaster.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "music/sound_blaster_access.h"
#include "platform/pc/host_link.h"
#include "platform/pc/machine.h"
#include "platform/pc/ports.h"
#include "platform/runtime/machine_reset.h"
#include "support/test_machine.h"

namespace {

using platform::PortIn;
using platform::PortOut;
using platform::Ticks;

constexpr std::uint16_t kBase = 0x220;
constexpr std::uint16_t kReset = kBase + 0x06, kReadData = kBase + 0x0A;
constexpr std::uint16_t kWrite = kBase + 0x0C, kReadStatus = kBase + 0x0E;

// Records the converter's bytes (unless it says it takes none); never asks to be polled early.
class RecordingHost : public platform::HostLink {
 public:
  explicit RecordingHost(bool takesBytes = true) { SetTakesConverterBytes(takesBytes); }
  Ticks Poll(Ticks machineNow) override { return machineNow + platform::MsToTicks(1000); }
  void ConverterByte(Ticks machineTime, std::uint8_t value) override {
    bytes.emplace_back(machineTime, value);
  }
  std::vector<std::pair<Ticks, std::uint8_t>> bytes;
};

void ResetPulse(std::uint16_t base) {
  PortOut(base + 0x06, 1);
  PortOut(base + 0x06, 0);
}

void WaitReady() {
  while (PortIn(kWrite) & 0x80) {
  }
}

void Send(std::initializer_list<std::uint8_t> bytes) {
  for (std::uint8_t byte : bytes) {
    WaitReady();
    PortOut(kWrite, byte);
  }
}

class SoundBlasterTest : public support::TestMachine {
 protected:
  void SetUp() override {
    platform::MachineConfig config;
    config.soundBlasterBase = kBase;
    Restart(config);
  }
  void TearDown() override { platform::SetHostLink(nullptr); }
};

TEST_F(SoundBlasterTest, ResetLeavesAaWaitingInTheReadBuffer) {
  EXPECT_EQ(PortIn(kReadStatus) & 0x80, 0);
  PortOut(kReset, 1);
  EXPECT_EQ(PortIn(kReadStatus) & 0x80, 0);  // no answer while held in reset
  PortOut(kReset, 0);
  EXPECT_NE(PortIn(kReadStatus) & 0x80, 0);
  EXPECT_EQ(PortIn(kReadData), 0xAA);
  EXPECT_EQ(PortIn(kReadStatus) & 0x80, 0);
}

TEST_F(SoundBlasterTest, ZeroWithoutAResetPulseAnswersNothing) {
  PortOut(kReset, 0);
  EXPECT_EQ(PortIn(kReadStatus) & 0x80, 0);
}

TEST_F(SoundBlasterTest, AnswersOnlyAtItsBase) {
  ResetPulse(0x210);
  EXPECT_NE(PortIn(0x21A), 0xAA);
  ResetPulse(0x230);
  EXPECT_NE(PortIn(0x23A), 0xAA);
  EXPECT_EQ(music::DetectSoundBlaster(), 0x22C);  // 210h probed and refused first
}

TEST(SoundBlasterPlacementTest, DetectionFollowsTheConfiguredBaseOrAbsence) {
  platform::MachineConfig config;
  config.soundBlasterBase = 0x240;
  platform::ResetMachine(config);
  EXPECT_EQ(music::DetectSoundBlaster(), 0x24C);
  EXPECT_TRUE(platform::SpeakerOn());
  config.soundCardPresent = false;
  platform::ResetMachine(config);
  EXPECT_EQ(music::DetectSoundBlaster(), 0);
}

TEST_F(SoundBlasterTest, WriteBufferIsBusyForTheBusyTimeAfterEachByte) {
  ResetPulse(kBase);
  for (int round = 0; round < 3; ++round) {
    PortOut(kWrite, 0xD1);
    Ticks written = platform::Now();
    int busyPolls = 0;
    while (true) {
      bool busy = (PortIn(kWrite) & 0x80) != 0;
      EXPECT_EQ(busy, platform::Now() < written + platform::kDspBusyTicks);
      if (!busy) break;
      ++busyPolls;
      ASSERT_LT(busyPolls, 1000);
    }
    EXPECT_GT(busyPolls, 0);  // a program's first poll sees it busy
  }
}

TEST_F(SoundBlasterTest, SpeakerAndTimeConstantCommands) {
  ResetPulse(kBase);
  EXPECT_FALSE(platform::SpeakerOn());
  Send({0xD1});
  EXPECT_TRUE(platform::SpeakerOn());
  Send({0x40, 0xCE});
  EXPECT_EQ(platform::LastTimeConstant(), 0xCE);
  Send({0xD3});
  EXPECT_FALSE(platform::SpeakerOn());
  Send({0xD1});
  ResetPulse(kBase);  // a reset switches the speaker off
  EXPECT_FALSE(platform::SpeakerOn());
}

TEST_F(SoundBlasterTest, VersionAnswersTwoBytes) {
  ResetPulse(kBase);
  PortIn(kReadData);
  Send({0xE1});
  EXPECT_EQ(PortIn(kReadData), 0x02);
  EXPECT_EQ(PortIn(kReadData), 0x01);
  EXPECT_EQ(PortIn(kReadStatus) & 0x80, 0);
}

TEST_F(SoundBlasterTest, IgnoredCommandsSwallowTheirArguments) {
  ResetPulse(kBase);
  Send({0x14, 0xD1, 0x40});  // DMA output with a length of D1h, 40h: nothing acts
  EXPECT_FALSE(platform::SpeakerOn());
  Send({0x40, 0x83});
  EXPECT_EQ(platform::LastTimeConstant(), 0x83);  // the next byte is a command again
}

TEST_F(SoundBlasterTest, DirectOutputReachesTheConverterAtTheTimeOfTheWrite) {
  RecordingHost host;
  platform::SetHostLink(&host);
  ResetPulse(kBase);
  Send({0xD1});
  std::vector<std::pair<Ticks, std::uint8_t>> expected;
  for (std::uint8_t sample : {0x80, 0xFC, 0x00}) {
    Send({0x10});
    WaitReady();
    PortOut(kWrite, sample);
    expected.emplace_back(platform::Now(), sample);
    platform::WaitTicks(platform::UsToTicks(125));
  }
  EXPECT_EQ(host.bytes, expected);
}

TEST_F(SoundBlasterTest, AHostThatTakesNoConverterBytesIsNotCalled) {
  RecordingHost host(false);
  platform::SetHostLink(&host);
  ResetPulse(kBase);
  Send({0xD1, 0x10, 0x7F});
  EXPECT_TRUE(host.bytes.empty());
}

TEST_F(SoundBlasterTest, AResetDropsAPendingArgument) {
  RecordingHost host;
  platform::SetHostLink(&host);
  ResetPulse(kBase);
  Send({0x10});
  ResetPulse(kBase);
  Send({0xD1});  // a command, not the sample
  EXPECT_TRUE(host.bytes.empty());
  EXPECT_TRUE(platform::SpeakerOn());
}

}  // namespace
