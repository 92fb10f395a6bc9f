// Input status 1 follows the beam on the machine clock: loops that wait for the display to blank
// or for the vertical retrace end within a line or a frame of machine time.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/interrupts.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/runtime/machine_reset.h"
#include "platform/video/vga_crtc.h"
#include "support/machine_probes.h"

namespace {

using namespace support;
using platform::Now;
using platform::PortIn;
using platform::Ticks;

constexpr double kLineTicks = kFrameTicks / 525;
constexpr int kGuard = 1'000'000;  // port reads before a wait counts as hung

// Reads `port` until (status & bit) == wanted; returns the machine time it took.
Ticks WaitFor(std::uint16_t port, std::uint8_t bit, bool wanted) {
  const Ticks start = Now();
  for (int i = 0; i < kGuard; ++i) {
    if (((PortIn(port) & bit) != 0) == wanted) return Now() - start;
  }
  ADD_FAILURE() << "status bit " << int(bit) << " never became " << wanted;
  return Now() - start;
}

class StatusWaitTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    Boot();
    platform::WaitTicks(Ticks(GetParam()));  // start somewhere in the frame
  }
};

TEST_P(StatusWaitTest, BlankingWaitsEndWithinALineOrTheVerticalBlank) {
  EXPECT_LE(WaitFor(0x3DA, 0x01, false), 46 * kLineTicks);  // the vertical blank lasts 45 lines
  EXPECT_LE(WaitFor(0x3DA, 0x01, true), kLineTicks);
}

TEST_P(StatusWaitTest, RetraceWaitEndsWithinAFrameAndTheRetraceLastsTwoLines) {
  EXPECT_LE(WaitFor(0x3DA, 0x08, false), 2.5 * kLineTicks);  // out of a retrace under way
  EXPECT_LE(WaitFor(0x3DA, 0x08, true), kFrameTicks);
  const Ticks retrace = WaitFor(0x3DA, 0x08, false);
  EXPECT_GE(retrace, 1.5 * kLineTicks);
  EXPECT_LE(retrace, 2.5 * kLineTicks);
  EXPECT_TRUE(PortIn(0x3DA) & 0x01);  // still in the vertical blank
}

INSTANTIATE_TEST_SUITE_P(StartOffsets, StatusWaitTest,
                         ::testing::Values(0, 37, 5'000, 18'650, 18'700, 19'900, 123'457));

TEST(StatusTimingTest, RetracesComeSixtyTimesASecond) {
  Boot();
  WaitFor(0x3DA, 0x08, true);
  const Ticks first = Now();
  WaitFor(0x3DA, 0x08, false);
  WaitFor(0x3DA, 0x08, true);
  EXPECT_NEAR(double(Now() - first), kFrameTicks, 2.0);
}

TEST(StatusTimingTest, BeamPositionFollowsTheClock) {
  const platform::BeamPosition start = platform::BeamAt(0);
  EXPECT_EQ(start.line, 0);
  EXPECT_FALSE(start.horizontalBlank);
  const platform::BeamPosition later = platform::BeamAt(platform::kPitHz);  // one second
  EXPECT_EQ(later.frame, 59u);
  EXPECT_EQ(later.line, 31'469 % 525);
}

struct StatusPortCase {
  const char* name;
  platform::Adapter adapter;
  std::uint16_t port;
};

class RetraceThroughBiosDataTest : public ::testing::TestWithParam<StatusPortCase> {};

TEST_P(RetraceThroughBiosDataTest, CrtBasePlusSixIsTheStatusPort) {
  const StatusPortCase& c = GetParam();
  Boot(c.adapter);
  const std::uint16_t base =
      platform::MemReadWord(platform::kBiosDataSegment, platform::kBiosCrtBasePort);
  EXPECT_EQ(base + 6, c.port);
  EXPECT_LE(WaitFor(base + 6, 0x08, true), kFrameTicks + 1);
  EXPECT_LE(WaitFor(base + 6, 0x08, false), 2.5 * kLineTicks);
}

INSTANTIATE_TEST_SUITE_P(Adapters, RetraceThroughBiosDataTest,
                         ::testing::Values(StatusPortCase{"Vga", platform::Adapter::Vga, 0x3DA},
                                           StatusPortCase{"Ega", platform::Adapter::Ega, 0x3DA},
                                           StatusPortCase{"Hercules", platform::Adapter::Hercules,
                                                          0x3BA}),
                         [](const auto& info) { return info.param.name; });

TEST(StatusTimingTest, HerculesBitSevenIsClearDuringTheRetrace) {
  Boot(platform::Adapter::Hercules);
  WaitFor(0x3BA, 0x08, true);
  EXPECT_EQ(PortIn(0x3BA) & 0x80, 0);
  WaitFor(0x3BA, 0x08, false);
  EXPECT_EQ(PortIn(0x3BA) & 0x80, 0x80);
}

// PollPortUntil, with the polls that read no change skipped and without: the same machine time
// at its return, the same value, and the timer interrupts (the BIOS clock's, or 8 kHz with their
// own port traffic) at the same machine times; from starts spread over the frame, for every wait
// the program makes.
std::vector<Ticks> interruptTimes;

void RecordingHandler() {
  interruptTimes.push_back(Now());
  platform::PortOut(0x20, 0x20);
}

struct PollRun {
  std::vector<Ticks> returns, interrupts;
  std::vector<std::uint8_t> values;
  bool operator==(const PollRun&) const = default;
};

PollRun PollFromManyStarts(bool skip, bool fastTimer, std::uint8_t mask, std::uint8_t wanted) {
  platform::MachineConfig config;
  config.skipStatusPolls = skip;
  platform::ResetMachine(config);
  interruptTimes.clear();
  platform::SetIntVec(8, RecordingHandler);
  if (fastTimer) {
    platform::PortOut(0x43, 0x36);
    platform::PortOut(0x40, 149);
    platform::PortOut(0x40, 0);
  }
  PollRun run;
  for (int start = 0; start < 150; ++start) {
    platform::WaitTicks(Ticks(173 + start % 7 * 131));
    run.values.push_back(platform::PollPortUntil(0x3DA, mask, wanted));
    run.returns.push_back(Now());
  }
  run.interrupts = interruptTimes;
  return run;
}

struct PollCase {
  const char* name;
  std::uint8_t mask, wanted;
};

void PrintTo(const PollCase& c, std::ostream* os) { *os << c.name; }

class SkippedPollsTest : public ::testing::TestWithParam<PollCase> {};

TEST_P(SkippedPollsTest, EndAtTheSameMachineTimeAsEveryPoll) {
  const PollCase& c = GetParam();
  for (bool fastTimer : {false, true}) {
    SCOPED_TRACE(fastTimer);
    const PollRun skipped = PollFromManyStarts(true, fastTimer, c.mask, c.wanted);
    const PollRun polled = PollFromManyStarts(false, fastTimer, c.mask, c.wanted);
    EXPECT_EQ(skipped.returns, polled.returns);
    EXPECT_EQ(skipped.values, polled.values);
    EXPECT_EQ(skipped.interrupts, polled.interrupts);
    EXPECT_FALSE(polled.interrupts.empty());
    for (std::uint8_t value : skipped.values) EXPECT_EQ(value & c.mask, c.wanted);
  }
}

INSTANTIATE_TEST_SUITE_P(Waits, SkippedPollsTest,
                         ::testing::Values(PollCase{"Retrace", 0x08, 0x08},
                                           PollCase{"OutOfRetrace", 0x08, 0x00},
                                           PollCase{"Blank", 0x01, 0x01},
                                           PollCase{"Picture", 0x01, 0x00},
                                           PollCase{"BlankWithoutRetrace", 0x09, 0x01}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
