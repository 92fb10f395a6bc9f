// The keyboard BIOS buffer, ReadKey and KeyPressed, INT 16h and Ctrl-Break.

#include "platform/pc/keyboard.h"

#include <gtest/gtest.h>

#include "platform/pc/host_link.h"
#include "platform/pc/interrupts.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/runtime.h"
#include "support/test_machine.h"

namespace {

using platform::Ticks;

constexpr std::uint16_t kZeroFlag = 0x40;

class KeyboardTest : public support::TestMachine {};

TEST_F(KeyboardTest, BufferHoldsFifteenKeystrokesInOrder) {
  for (int i = 0; i < 16; ++i) platform::PushKey(std::uint8_t('a' + i), std::uint8_t(i + 1));
  EXPECT_EQ(platform::BufferedKeys(), 15);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(platform::ReadKey(), 'a' + i);
  EXPECT_FALSE(platform::KeyPressed());  // the sixteenth was dropped
}

TEST_F(KeyboardTest, ExtendedKeyReadsAsZeroThenItsScanCode) {
  platform::PushKey(0, platform::scan::Down);
  platform::PushKey('x', 0x2D);
  EXPECT_EQ(platform::ReadKey(), 0);
  EXPECT_TRUE(platform::KeyPressed());  // the second half waits
  EXPECT_EQ(platform::ReadKey(), platform::scan::Down);
  EXPECT_EQ(platform::ReadKey(), 'x');
}

TEST_F(KeyboardTest, Int16Function00RemovesTheKeystrokeWithScanCodeInAh) {
  platform::PushKey(0x0D, platform::scan::Enter);
  platform::Registers regs;
  regs.ax = 0x0000;
  platform::Intr(0x16, regs);
  EXPECT_EQ(regs.ax, 0x1C0D);
  EXPECT_EQ(platform::BufferedKeys(), 0);
}

TEST_F(KeyboardTest, Int16Function01PeeksWithTheZeroFlag) {
  platform::Registers regs;
  regs.ax = 0x0100;
  platform::Intr(0x16, regs);
  EXPECT_TRUE(regs.flags & kZeroFlag);

  platform::PushKey(0, platform::scan::PgDn);
  regs.ax = 0x0100;
  platform::Intr(0x16, regs);
  EXPECT_FALSE(regs.flags & kZeroFlag);
  EXPECT_EQ(regs.ax, 0x5100);
  EXPECT_EQ(platform::BufferedKeys(), 1);  // still there
}

TEST_F(KeyboardTest, KeyPressedWithoutAKeyLetsAtMostAMillisecondPass) {
  const Ticks before = platform::Now();
  EXPECT_FALSE(platform::KeyPressed());
  const Ticks passed = platform::Now() - before;
  EXPECT_GT(passed, platform::kCallCostTicks);
  EXPECT_LE(passed, platform::MsToTicks(1) + platform::kCallCostTicks);
}

// Types one key when machine time reaches `at`.
class TypingHost : public platform::HostLink {
 public:
  explicit TypingHost(Ticks at, bool ctrlBreak = false) : at_(at), ctrlBreak_(ctrlBreak) {}
  Ticks Poll(Ticks machineNow) override {
    if (machineNow < at_) return at_;
    if (!typed_) {
      typed_ = true;
      if (ctrlBreak_) {
        platform::PressCtrlBreak();
      } else {
        platform::PushKey('k', 0x25);
      }
    }
    return machineNow + platform::kPitHz;
  }

 private:
  Ticks at_;
  bool ctrlBreak_;
  bool typed_ = false;
};

TEST_F(KeyboardTest, ReadKeyAndInt16WaitForTheHostsKeystroke) {
  const Ticks at = platform::MsToTicks(300);
  TypingHost host(at);
  platform::SetHostLink(&host);
  EXPECT_EQ(platform::ReadKey(), 'k');
  EXPECT_GE(platform::Now(), at);

  Restart();
  TypingHost second(at);
  platform::SetHostLink(&second);
  platform::Registers regs;
  platform::Intr(0x16, regs);
  EXPECT_EQ(regs.ax, 0x256B);
  EXPECT_GE(platform::Now(), at);
  platform::SetHostLink(nullptr);
}

bool stopHookRan = false;
void NoteStopHook() { stopHookRan = true; }

TEST_F(KeyboardTest, CtrlBreakStopsAtTheNextKeyboardOperationAfterTheStopHooks) {
  stopHookRan = false;
  platform::AddStopHook(NoteStopHook);
  platform::PressCtrlBreak();
  EXPECT_EQ(support::CatchStop([] { platform::KeyPressed(); }).exitCode,
            platform::kCtrlBreakExitCode);
  EXPECT_TRUE(stopHookRan);
}

TEST_F(KeyboardTest, CtrlBreakWhileReadKeyWaitsStops) {
  TypingHost host(platform::MsToTicks(100), true);
  platform::SetHostLink(&host);
  EXPECT_EQ(support::CatchStop([] { platform::ReadKey(); }).exitCode, platform::kCtrlBreakExitCode);
  platform::SetHostLink(nullptr);
}

TEST_F(KeyboardTest, CtrlBreakWithCheckBreakOffIsAZeroKeystroke) {
  platform::SetCheckBreak(false);
  platform::PressCtrlBreak();
  const support::Stop stop = support::CatchStop([] {
    EXPECT_EQ(platform::ReadKey(), 0);
    EXPECT_EQ(platform::ReadKey(), 0);
    platform::CheckCtrlBreak();
  });
  EXPECT_FALSE(stop.stopped);
  EXPECT_FALSE(platform::CheckBreak());
}

TEST_F(KeyboardTest, ResetEmptiesTheBufferAndTurnsCheckBreakOn) {
  platform::PushKey('a', 0x1E);
  platform::SetCheckBreak(false);
  Restart();
  EXPECT_EQ(platform::BufferedKeys(), 0);
  EXPECT_TRUE(platform::CheckBreak());
}

}  // namespace
