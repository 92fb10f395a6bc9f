// The machine clock and timer interrupt delivery: rates, order, masking, CLI, end of interrupt,
// the latched request, the BIOS clock tick, host polls, the real clock mode and an idle input
// loop's passes run by the machine.

#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/host_link.h"
#include "platform/pc/interrupt_controller.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/pc/system_control.h"
#include "platform/pc/timer.h"
#include "platform/runtime/runtime.h"
#include "support/test_machine.h"

namespace {

using platform::Ticks;

// What the counting handlers saw, reset by each test.
struct HandlerLog {
  std::vector<Ticks> entries;
  std::vector<bool> interruptsEnabledInside;
  bool acknowledge = true;
  Ticks nextRunTicks = 0;  // machine time the next run of the handler takes
};
HandlerLog handlerLog;

void CountingHandler() {
  handlerLog.entries.push_back(platform::Now());
  handlerLog.interruptsEnabledInside.push_back(platform::InterruptsEnabled());
  if (handlerLog.nextRunTicks > 0) {
    const Ticks work = handlerLog.nextRunTicks;
    handlerLog.nextRunTicks = 0;
    platform::WaitTicks(work);
  }
  if (handlerLog.acknowledge) platform::PortOut(0x20, 0x20);
}

void ProgramChannel0(std::uint16_t reload) {
  platform::PortOut(0x43, 0x36);
  platform::PortOut(0x40, std::uint8_t(reload & 0xFF));
  platform::PortOut(0x40, std::uint8_t(reload >> 8));
}

class InterruptTest : public support::TestMachine {
 protected:
  void SetUp() override {
    support::TestMachine::SetUp();
    handlerLog = HandlerLog{};
    platform::SetIntVec(8, CountingHandler);
  }
};

struct RateCase {
  std::uint16_t written;  // 0 stands for 65,536
  std::size_t perSecond;  // whole rises in one machine second after the write
};

void PrintTo(const RateCase& c, std::ostream* os) { *os << c.written; }

class InterruptRateTest : public InterruptTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(InterruptRateTest, DeliversEveryReloadTicksCountedFromTheWrite) {
  ProgramChannel0(GetParam().written);
  const Ticks written = platform::Now();
  const Ticks reload = GetParam().written == 0 ? 65536 : GetParam().written;
  EXPECT_EQ(platform::TimerReload(0), reload);
  platform::WaitTicks(platform::kPitHz);
  ASSERT_EQ(handlerLog.entries.size(), GetParam().perSecond);
  for (std::size_t i = 0; i < handlerLog.entries.size(); ++i)
    EXPECT_EQ(handlerLog.entries[i], written + (i + 1) * reload) << "interrupt " << i;
}

INSTANTIATE_TEST_SUITE_P(Reloads, InterruptRateTest,
                         ::testing::Values(RateCase{149, 8007}, RateCase{0, 18},
                                           RateCase{1193, 1000}));

TEST_F(InterruptTest, HandlerRunsWithInterruptsDisabledAndReturnEnablesThem) {
  ProgramChannel0(1000);
  platform::WaitTicks(3000);
  ASSERT_EQ(handlerLog.entries.size(), 3u);
  for (bool enabled : handlerLog.interruptsEnabledInside) EXPECT_FALSE(enabled);
  EXPECT_TRUE(platform::InterruptsEnabled());
  EXPECT_FALSE(platform::PicIrq0InService());
}

TEST_F(InterruptTest, MaskedRisesLatchOnceAndArriveWhenUnmasked) {
  ProgramChannel0(1000);
  platform::PortOut(0x21, 0xFF);
  EXPECT_EQ(platform::PortIn(0x21), 0xFF);
  platform::WaitTicks(10'500);
  EXPECT_TRUE(handlerLog.entries.empty());
  EXPECT_TRUE(platform::PicIrq0Requested());
  platform::PortOut(0x21, 0xFC);
  EXPECT_EQ(handlerLog.entries.size(), 1u);  // ten rises collapsed into one, delivered at once
  EXPECT_EQ(platform::PicMask(), 0xFC);
  platform::WaitTicks(1000);
  EXPECT_EQ(handlerLog.entries.size(), 2u);  // and the next one on time
}

TEST_F(InterruptTest, MaskBitsOfOtherLinesDoNotBlockTheTimer) {
  ProgramChannel0(1000);
  platform::PortOut(0x21, 0xFE);
  platform::WaitTicks(2500);
  EXPECT_EQ(handlerLog.entries.size(), 2u);
}

TEST_F(InterruptTest, DisabledInterruptsHoldOneRequestUntilEnabled) {
  ProgramChannel0(1000);
  platform::DisableInterrupts();
  platform::WaitTicks(5500);
  EXPECT_TRUE(handlerLog.entries.empty());
  platform::EnableInterrupts();
  EXPECT_EQ(handlerLog.entries.size(), 1u);
}

TEST_F(InterruptTest, NoFurtherInterruptUntilEndOfInterrupt) {
  handlerLog.acknowledge = false;
  ProgramChannel0(1000);
  platform::WaitTicks(5500);
  EXPECT_EQ(handlerLog.entries.size(), 1u);
  EXPECT_TRUE(platform::PicIrq0InService());
  handlerLog.acknowledge = true;
  platform::PortOut(0x20, 0x20);
  EXPECT_EQ(handlerLog.entries.size(), 2u);  // the request held meanwhile
  platform::WaitTicks(1000);
  EXPECT_EQ(handlerLog.entries.size(), 3u);
}

TEST_F(InterruptTest, RisesDuringALongHandlerCollapseIntoOneDeliveredOnItsReturn) {
  handlerLog.nextRunTicks = 2500;  // the first run spans the rises at 2000 and 3000
  ProgramChannel0(1000);
  platform::WaitTicks(10'000);
  ASSERT_EQ(handlerLog.entries.size(), 9u);  // ten rises, two of them taken as one
  const Ticks gap = handlerLog.entries[1] - handlerLog.entries[0];
  EXPECT_GE(gap, 2500u);
  EXPECT_LT(gap, 2600u);  // delivered right after the first run returned
  EXPECT_EQ(handlerLog.entries[2] - handlerLog.entries[0], 3000u);  // then on time again
}

TEST_F(InterruptTest, ControlWordStopsChannel0UntilItsCountArrives) {
  platform::PortOut(0x43, 0x36);
  platform::WaitTicks(platform::kPitHz);
  EXPECT_TRUE(handlerLog.entries.empty());
  platform::PortOut(0x40, 100);
  platform::PortOut(0x40, 0);
  platform::WaitTicks(1000);
  EXPECT_EQ(handlerLog.entries.size(), 10u);
}

TEST(BiosClockTick, CountsEighteenTicksAMachineSecond) {
  support::ResetTestMachine();
  EXPECT_EQ(platform::GetIntVec(8), &platform::BiosClockTick);
  platform::WaitTicks(10 * Ticks(platform::kPitHz));
  const std::uint32_t count =
      platform::MemReadWord(0x40, 0x6C) | std::uint32_t(platform::MemReadWord(0x40, 0x6E)) << 16;
  EXPECT_EQ(count, 182u);  // 10 × 1,193,182 ÷ 65,536 = 182.07
  EXPECT_EQ(platform::DeliveredTimerInterrupts(), 182u);
  EXPECT_FALSE(platform::PicIrq0InService());
}

struct ReloadCase {
  std::uint8_t control;
  std::vector<std::uint8_t> data;
  std::uint32_t reload;
  std::uint8_t mode;
};

void PrintTo(const ReloadCase& c, std::ostream* os) { *os << int(c.control); }

class TimerAccessTest : public support::TestMachine,
                        public ::testing::WithParamInterface<ReloadCase> {};

TEST_P(TimerAccessTest, ControlWordChoosesHowTheCountIsWritten) {
  platform::PortOut(0x43, GetParam().control);
  for (std::uint8_t byte : GetParam().data) platform::PortOut(0x40, byte);
  EXPECT_EQ(platform::TimerReload(0), GetParam().reload);
  EXPECT_EQ(platform::TimerMode(0), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(
    AccessModes, TimerAccessTest,
    ::testing::Values(ReloadCase{0x36, {149, 0}, 149, 3},  // low then high, mode 3
                      ReloadCase{0x36, {0, 0}, 65536, 3},  // 0 is 65,536
                      ReloadCase{0x34, {0x34, 0x12}, 0x1234, 2},
                      ReloadCase{0x16, {200}, 200, 3},  // low byte only
                      ReloadCase{0x26, {2}, 512, 3},    // high byte only
                      ReloadCase{0x30, {1, 1}, 257, 0}));

TEST_F(InterruptTest, LatchedCountReadsTheRemainingTicks) {
  ProgramChannel0(1000);
  const Ticks written = platform::Now();
  platform::WaitTicks(300);
  platform::PortOut(0x43, 0x00);  // latch channel 0
  const Ticks latched = platform::Now();
  platform::WaitTicks(50);
  const std::uint16_t count = std::uint16_t(platform::PortIn(0x40) | platform::PortIn(0x40) << 8);
  EXPECT_EQ(count, 1000 - (latched - written));
}

TEST_F(InterruptTest, Channel2AndPort61hAreAcceptedWithoutTouchingChannel0) {
  ProgramChannel0(149);
  platform::PortOut(0x61, std::uint8_t(platform::PortIn(0x61) | 0x03));
  platform::PortOut(0x43, 0x90);
  platform::PortOut(0x42, 0x55);
  EXPECT_EQ(platform::PortIn(0x61) & 0x03, 0x03);
  EXPECT_EQ(platform::SystemControlPort() & 0x03, 0x03);
  EXPECT_EQ(platform::TimerMode(2), 0);
  EXPECT_EQ(platform::TimerReload(2), 0x55u);
  EXPECT_EQ(platform::TimerReload(0), 149u);
  platform::PortOut(0x61, std::uint8_t(platform::PortIn(0x61) & ~0x03));
  EXPECT_EQ(platform::PortIn(0x61) & 0x03, 0);
}

// A host that records its polls and, in the real mode, plays the host clock.
class RecordingHost : public platform::HostLink {
 public:
  Ticks Poll(Ticks machineNow) override {
    polls.push_back(machineNow);
    pollsInsideHandler += insideHandler ? 1 : 0;
    return machineNow + interval;
  }
  Ticks HostNow() override { return hostNow; }
  void SleepUntil(Ticks hostTime) override {
    sleeps.push_back(hostTime);
    hostNow = hostTime;
  }

  Ticks interval = 1000;
  Ticks hostNow = 0;
  bool insideHandler = false;
  int pollsInsideHandler = 0;
  std::vector<Ticks> polls, sleeps;
};

RecordingHost* hostForHandler = nullptr;

void SlowHandler() {
  hostForHandler->insideHandler = true;
  platform::WaitTicks(5000);
  hostForHandler->insideHandler = false;
  platform::PortOut(0x20, 0x20);
}

TEST(HostPolls, ComeAtTheTimesTheHostAsksForAndNeverInsideAHandler) {
  support::ResetTestMachine();
  RecordingHost host;
  hostForHandler = &host;
  platform::SetIntVec(8, SlowHandler);
  ProgramChannel0(20'000);
  platform::SetHostLink(&host);
  platform::WaitTicks(100'000);
  platform::SetHostLink(nullptr);
  EXPECT_EQ(host.pollsInsideHandler, 0);
  ASSERT_GE(host.polls.size(), 80u);
  for (std::size_t i = 1; i < host.polls.size(); ++i)
    EXPECT_GE(host.polls[i] - host.polls[i - 1], 1000u);
}

TEST(RealClock, SleepsWhileAheadOfTheHostAndPollsAtLeastEveryFiftyMilliseconds) {
  support::ResetTestMachine({.clock = platform::ClockMode::Real});
  RecordingHost host;
  host.interval = platform::kPitHz;  // the host itself would wait a second
  platform::SetHostLink(&host);
  platform::WaitTicks(platform::MsToTicks(500));
  platform::SetHostLink(nullptr);
  EXPECT_GE(host.polls.size(), 10u);
  EXPECT_FALSE(host.sleeps.empty());
  for (std::size_t i = 1; i < host.polls.size(); ++i)
    EXPECT_LE(host.polls[i] - host.polls[i - 1], platform::MsToTicks(50) + 1);
}

TEST(RealClock, FarBehindTheHostJumpsWithoutReplayingInterrupts) {
  support::ResetTestMachine({.clock = platform::ClockMode::Real});
  RecordingHost host;
  platform::SetHostLink(&host);
  platform::PlatformCall();
  host.hostNow = 3600 * Ticks(platform::kPitHz);  // an hour later
  platform::WaitTicks(platform::MsToTicks(5));
  platform::SetHostLink(nullptr);
  EXPECT_GE(platform::Now(), host.hostNow);
  EXPECT_LE(platform::DeliveredTimerInterrupts(), 1u);
}

// An input loop whose idle passes the machine may run for it, under a timer handler whose work
// varies (at times longer than the timer's period), and a host that polls at uneven times, now
// and then with a key: every interrupt, poll and key taken comes at the same machine time
// whether the passes are run for the loop or made by it.
struct IdleLoopCase {
  const char* name;
  std::uint16_t reload;
  int before, after;  // platform calls of a pass before and after its idle poll
  Ticks pollEvery;    // the host's first interval; each later one a little longer
};

struct IdleLoopLog {
  std::vector<Ticks> interrupts, polls, keys;
  IdleLoopCase shape{};
  int handlerRuns = 0;
};
IdleLoopLog idleLoopLog;

void VaryingHandler() {
  idleLoopLog.interrupts.push_back(platform::Now());
  const int run = idleLoopLog.handlerRuns++;
  const int calls = run % 97 == 0 ? 400 : run % 5;
  for (int i = 0; i < calls; ++i) platform::PlatformCall();
  platform::PortOut(0x20, 0x20);
}

class KeyHost : public platform::HostLink {
 public:
  Ticks Poll(Ticks machineNow) override {
    idleLoopLog.polls.push_back(machineNow);
    if (machineNow >= kEnd) platform::Halt(0);
    if (idleLoopLog.polls.size() % 3 == 0) platform::PushKey('a', 0x1E);
    interval_ += 7;
    return machineNow + interval_;
  }
  static constexpr Ticks kEnd = 3 * platform::kPitHz / 10;

 private:
  Ticks interval_ = idleLoopLog.shape.pollEvery;
};

[[noreturn]] void IdleLoop() {
  for (;;) {
    for (int i = 0; i < idleLoopLog.shape.before; ++i) platform::PlatformCall();
    if (platform::KeyWaiting()) {
      platform::TakeKey();
      idleLoopLog.keys.push_back(platform::Now());
      for (int i = 0; i < 30; ++i) platform::PlatformCall();
      continue;
    }
    platform::IdlePoll();
    for (int i = 0; i < idleLoopLog.shape.after; ++i) platform::PlatformCall();
    platform::EndIdlePass();
  }
}

class IdlePassesTest : public ::testing::TestWithParam<IdleLoopCase> {};

TEST_P(IdlePassesTest, RunForTheLoopOrMadeByItComeAtTheSameTimes) {
  const auto runWith = [](bool skip) {
    support::ResetTestMachine({.skipIdlePasses = skip});
    idleLoopLog = IdleLoopLog{};
    idleLoopLog.shape = GetParam();
    platform::SetIntVec(8, VaryingHandler);
    ProgramChannel0(GetParam().reload);
    KeyHost host;
    platform::SetHostLink(&host);
    EXPECT_TRUE(support::CatchStop(IdleLoop).stopped);
    platform::SetHostLink(nullptr);
    return idleLoopLog;
  };
  const IdleLoopLog run = runWith(true), made = runWith(false);
  EXPECT_GT(made.keys.size(), 3u);
  EXPECT_GT(made.interrupts.size(), 10u);
  EXPECT_EQ(run.interrupts, made.interrupts);
  EXPECT_EQ(run.polls, made.polls);
  EXPECT_EQ(run.keys, made.keys);
}

INSTANTIATE_TEST_SUITE_P(Shapes, IdlePassesTest,
                         ::testing::Values(IdleLoopCase{"SampleRate", 149, 2, 0, 997},
                                           IdleLoopCase{"CallsAfterTheIdlePoll", 149, 1, 3, 1501},
                                           IdleLoopCase{"PollsCloseTogether", 149, 3, 2, 53},
                                           IdleLoopCase{"MillisecondSteps", 20'000, 2, 1, 9001}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
