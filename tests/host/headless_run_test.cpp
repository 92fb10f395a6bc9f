// Whole headless runs: the time limit, close, keys, Ctrl-Break and the mouse at their times,
// screenshots, script errors before the program runs, and determinism of a virtual run.

#include <gtest/gtest.h>

#include <vector>

#include "host/common/exit_status.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/runtime.h"
#include "support/run_script.h"

namespace {

using platform::MsToTicks;
using platform::Ticks;

bool stopHookRan = false;
void NoteStopHook() { stopHookRan = true; }

// A program that waits for keys forever, with a stop hook.
void WaitForever() {
  platform::AddStopHook(NoteStopHook);
  for (;;) platform::KeyPressed();
}

class HeadlessRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    stopHookRan = false;
    support::MountTestDisk({});
  }
  host::RunOptions options_;
};

TEST_F(HeadlessRunTest, TimeLimitStopsTheProgramAfterTheScriptWith124) {
  options_.timeLimitSeconds = 2;
  const support::ScriptRun run = support::RunScript(options_, "wait 1s\n", WaitForever);
  EXPECT_EQ(run.exitCode, host::Code(host::ExitStatus::TimeLimit));
  EXPECT_NE(run.errors.find("time limit reached"), std::string::npos);
  EXPECT_TRUE(stopHookRan);
  EXPECT_GE(platform::Now(), MsToTicks(3000));
  EXPECT_LT(platform::Now(), MsToTicks(3002));
}

TEST_F(HeadlessRunTest, LastShotIsTakenEvenWithATimeLimitOfZero) {
  options_.timeLimitSeconds = 0;
  const support::ScriptRun run =
      support::RunScript(options_, "wait 1s\nshot last.png\n", WaitForever);
  EXPECT_EQ(run.exitCode, host::Code(host::ExitStatus::TimeLimit));
  EXPECT_NE(run.Shot("last.png"), nullptr);
}

TEST_F(HeadlessRunTest, CloseEndsTheProgramWithZeroAfterTheStopHooks) {
  const support::ScriptRun run = support::RunScript(options_, "wait 100ms\nclose\n", WaitForever);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(stopHookRan);
  EXPECT_EQ(run.errors, "");
}

TEST_F(HeadlessRunTest, ProgramExitCodeAndANormalReturn) {
  EXPECT_EQ(support::RunScript(options_, "", [] { platform::Halt(7); }).exitCode, 7);
  EXPECT_EQ(support::RunScript(options_, "", [] {}).exitCode, 0);
}

TEST_F(HeadlessRunTest, ScriptErrorStopsBeforeTheProgramRuns) {
  bool ran = false;
  const support::ScriptRun run =
      support::RunScript(options_, "wait 1s\nkey Nope\n", [&ran] { ran = true; });
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_FALSE(ran);
  EXPECT_NE(run.errors.find("script line 2"), std::string::npos) << run.errors;
}

struct KeySeen {
  Ticks at;
  std::uint8_t code;
};

TEST_F(HeadlessRunTest, KeysArriveAtTheirTimes) {
  std::vector<KeySeen> seen;
  support::RunScript(options_, "wait 100ms\nkey a\nwait 100ms\nkey Down\n", [&seen] {
    for (int i = 0; i < 3; ++i) {
      const std::uint8_t code = platform::ReadKey();
      seen.push_back({platform::Now(), code});
    }
  });
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].code, 'a');
  EXPECT_GE(seen[0].at, MsToTicks(100));
  EXPECT_LT(seen[0].at, MsToTicks(101));
  EXPECT_EQ(seen[1].code, 0);
  EXPECT_EQ(seen[2].code, platform::scan::Down);
  EXPECT_GE(seen[1].at, MsToTicks(200));
}

// Busy 300 ms, a key, busy 200 ms, a key: each `wait idle` ends at the program's key wait, and the
// times after it (the time limit's too) count from there.
TEST_F(HeadlessRunTest, WaitIdleHoldsTheScriptUntilTheProgramWaitsForInput) {
  options_.timeLimitSeconds = 0;
  std::vector<KeySeen> seen;
  const support::ScriptRun run = support::RunScript(
      options_, "wait idle\nkey a\nwait 100ms\nwait idle\nkey b\nwait 1s\n", [&seen] {
        for (Ticks busy : {MsToTicks(300), MsToTicks(200)}) {
          platform::WaitTicks(busy);
          seen.push_back({0, platform::ReadKey()});
          seen.back().at = platform::Now();
        }
        WaitForever();
      });
  EXPECT_EQ(run.exitCode, host::Code(host::ExitStatus::TimeLimit));
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].code, 'a');
  EXPECT_GE(seen[0].at, MsToTicks(300));
  EXPECT_LT(seen[0].at, MsToTicks(302));
  EXPECT_EQ(seen[1].code, 'b');
  EXPECT_GE(seen[1].at, MsToTicks(500));
  EXPECT_LT(seen[1].at, MsToTicks(504));
  EXPECT_GE(platform::Now(), MsToTicks(1500));
  EXPECT_LT(platform::Now(), MsToTicks(1506));
}

TEST_F(HeadlessRunTest, TypedTextLongerThanTheBufferIsNotLost) {
  std::string typed;
  support::RunScript(options_, "type \"abcdefghijklmnopqrstuvwxyz\"\n", [&typed] {
    platform::WaitTicks(MsToTicks(100));  // the buffer fills up meanwhile
    while (typed.size() < 26) typed += char(platform::ReadKey());
  });
  EXPECT_EQ(typed, "abcdefghijklmnopqrstuvwxyz");
}

TEST_F(HeadlessRunTest, CtrlBreakStopsAWaitingProgram) {
  const support::ScriptRun run =
      support::RunScript(options_, "wait 50ms\nctrl-break\n", WaitForever);
  EXPECT_EQ(run.exitCode, platform::kCtrlBreakExitCode);
  EXPECT_TRUE(stopHookRan);
}

TEST_F(HeadlessRunTest, MouseMovesAndButtonsReachTheDriver) {
  platform::Registers state;
  support::RunScript(options_, "wait 10ms\nmouse 96 48\ndown left\n", [&state] {
    do {
      state = platform::Registers{};
      state.ax = 0x0003;
      platform::Intr(0x33, state);
    } while ((state.bx & 1) == 0 && !platform::KeyPressed());
  });
  EXPECT_EQ(state.bx & 1, 1);
  EXPECT_EQ(state.cx, 96);
  EXPECT_EQ(state.dx, 48);
}

TEST_F(HeadlessRunTest, ShotsAreCollectedInOrderAsRenderedFrames) {
  const support::ScriptRun run = support::RunScript(
      options_, "wait 10ms\nshot a.png\nwait 10ms\nshot b.png\nclose\n", WaitForever);
  ASSERT_EQ(run.shots.size(), 2u);
  EXPECT_EQ(run.shots[0].name, "a.png");
  EXPECT_EQ(run.shots[1].name, "b.png");
  const platform::Frame* a = run.Shot("a.png");
  ASSERT_NE(a, nullptr);
  EXPECT_GT(a->width, 0);
  EXPECT_EQ(a->pixels.size(), std::size_t(a->width) * std::size_t(a->height));
}

// A small program with everything a virtual run must repeat exactly: a timer interrupt at the
// music's rate sending bytes to the sound card, text written to the screen, keys read.
std::uint8_t noise = 0;
void NoiseInterrupt() {
  noise = std::uint8_t(noise * 5 + 1);
  platform::PortOut(0x22C, 0x10);
  platform::PortOut(0x22C, noise);
  platform::PortOut(0x20, 0x20);
}

void NoisyProgram() {
  noise = 0;
  platform::SetIntVec(8, NoiseInterrupt);
  platform::PortOut(0x43, 0x36);
  platform::PortOut(0x40, 149);
  platform::PortOut(0x40, 0);
  for (std::uint16_t cell = 0;; cell = std::uint16_t((cell + 2) % 4000)) {
    const std::uint8_t key = platform::KeyPressed() ? platform::ReadKey() : 'x';
    platform::MemWrite(0xB800, cell, key);
    platform::MemWrite(0xB800, std::uint16_t(cell + 1), std::uint8_t(0x1F + cell));
  }
}

TEST_F(HeadlessRunTest, AVirtualRunRepeatsExactly) {
  const char* script =
      "wait 300ms\ntype \"abc\"\nwait 200ms\nshot one.png\nkey Down\nwait 100ms\nshot two.png\n";
  options_.timeLimitSeconds = 0.25;
  const support::ScriptRun first =
      support::RunScript(options_, script, NoisyProgram, support::Wav::Record);
  const support::ScriptRun second =
      support::RunScript(options_, script, NoisyProgram, support::Wav::Record);
  EXPECT_EQ(first.exitCode, host::Code(host::ExitStatus::TimeLimit));
  EXPECT_EQ(second.exitCode, first.exitCode);
  ASSERT_EQ(first.shots.size(), 2u);
  ASSERT_EQ(second.shots.size(), 2u);
  for (std::size_t i = 0; i < first.shots.size(); ++i)
    EXPECT_EQ(first.shots[i].frame.pixels, second.shots[i].frame.pixels) << first.shots[i].name;
  EXPECT_GT(first.wav.size(), 44u + 6000u);  // 0.85 s at 8,008 samples a second
  EXPECT_EQ(first.wav, second.wav);
}

}  // namespace
