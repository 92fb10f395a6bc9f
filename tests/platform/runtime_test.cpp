// The program stop (hook order, nested stops, the run-time error line), Random and Round.

#include "platform/runtime/runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "platform/pc/host_link.h"
#include "platform/runtime/machine_reset.h"
#include "support/test_machine.h"

namespace {

using support::CatchStop;
using support::HasRuntimeErrorLine;

std::vector<char> hookCalls;

void HookA() {
  hookCalls.push_back('A');
  platform::SendProgramOutput("hook A\n");
}
void HookB() { hookCalls.push_back('B'); }
void HookC() { hookCalls.push_back('C'); }
void HaltingHook() {
  hookCalls.push_back('H');
  platform::Halt(7);
}

class StopTest : public support::TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    hookCalls.clear();
  }
};

TEST_F(StopTest, HaltRunsEveryHookOnceInOrder) {
  platform::AddStopHook(HookB);
  platform::AddStopHook(HookC);
  platform::AddStopHook(HookB);  // already there: still once
  auto stop = CatchStop([] { platform::Halt(1); });
  EXPECT_TRUE(stop.stopped);
  EXPECT_EQ(stop.exitCode, 1);
  EXPECT_EQ(hookCalls, (std::vector<char>{'B', 'C'}));
  EXPECT_EQ(stop.output.find("Runtime error"), std::string::npos);
}

TEST_F(StopTest, RunErrorWritesItsLineAfterTheHooks) {
  platform::AddStopHook(HookA);
  auto stop = CatchStop([] { platform::RunError(203); });
  EXPECT_EQ(stop.exitCode, 203);
  EXPECT_TRUE(HasRuntimeErrorLine(stop.output, 203)) << stop.output;
  EXPECT_LT(stop.output.find("hook A"), stop.output.find("Runtime error 203"));
}

TEST_F(StopTest, AHookThatStopsEndsTheStopWithoutRunningAnyHookTwice) {
  platform::AddStopHook(HookB);
  platform::AddStopHook(HaltingHook);
  platform::AddStopHook(HookC);
  auto stop = CatchStop([] { platform::RunError(2); });
  EXPECT_EQ(stop.exitCode, 7);
  EXPECT_EQ(hookCalls, (std::vector<char>{'B', 'H', 'C'}));
  EXPECT_FALSE(HasRuntimeErrorLine(stop.output, 2));
}

TEST_F(StopTest, EveryStopRunsTheHooksAgain) {
  platform::AddStopHook(HookB);
  CatchStop([] { platform::Halt(0); });
  CatchStop([] { platform::Halt(0); });
  EXPECT_EQ(hookCalls, (std::vector<char>{'B', 'B'}));
}

TEST_F(StopTest, TheMachineResetClearsTheHooks) {
  platform::AddStopHook(HookB);
  platform::ResetMachine(platform::MachineConfig{});
  CatchStop([] { platform::Halt(0); });
  EXPECT_TRUE(hookCalls.empty());
}

std::vector<std::uint16_t> Draw(std::uint16_t n, int count) {
  std::vector<std::uint16_t> values;
  for (int i = 0; i < count; ++i) values.push_back(platform::Random(n));
  return values;
}

TEST_F(StopTest, RandomRepeatsItsSequenceAfterEveryReset) {
  std::vector<std::uint16_t> first = Draw(1000, 200);
  platform::ResetMachine(platform::MachineConfig{});
  EXPECT_EQ(Draw(1000, 200), first);
  for (std::uint16_t value : first) EXPECT_LT(value, 1000);
  EXPECT_GT(std::set<std::uint16_t>(first.begin(), first.end()).size(), 150u);
}

TEST_F(StopTest, RandomOfZeroAndOne) {
  EXPECT_EQ(Draw(0, 5), std::vector<std::uint16_t>(5, 0));
  EXPECT_EQ(Draw(1, 5), std::vector<std::uint16_t>(5, 0));
  std::vector<std::uint16_t> wide = Draw(65535, 100);
  EXPECT_GT(*std::max_element(wide.begin(), wide.end()), 60000);
}

TEST_F(StopTest, SkippedDrawsLeaveTheSequenceWhereTheDrawsWould) {
  for (const int skipped : {0, 1, 2, 3, 64, 1000, 65537}) {
    platform::ResetMachine(platform::MachineConfig{});
    Draw(7, skipped);
    const std::vector<std::uint16_t> drawn = Draw(1000, 20);
    platform::ResetMachine(platform::MachineConfig{});
    platform::SkipRandom(std::uint64_t(skipped));
    EXPECT_EQ(Draw(1000, 20), drawn) << skipped << " draws skipped";
  }
}

struct RoundCase {
  double value;
  std::int32_t expected;
};

class RoundTest : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundTest, HalvesGoAwayFromZero) {
  EXPECT_EQ(platform::Round(GetParam().value), GetParam().expected);
}

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

INSTANTIATE_TEST_SUITE_P(Cases, RoundTest,
                         testing::Values(RoundCase{0.5, 1}, RoundCase{-0.5, -1}, RoundCase{1.5, 2},
                                         RoundCase{2.5, 3}, RoundCase{-2.5, -3},
                                         RoundCase{2.4999, 2}, RoundCase{0.49999999999999994, 0},
                                         RoundCase{-0.0, 0}, RoundCase{126.0 * 2.0, 252},
                                         RoundCase{1e12, kMax}, RoundCase{-1e12, kMin},
                                         RoundCase{std::nan(""), 0}));

}  // namespace
