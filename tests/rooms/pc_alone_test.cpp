// The PC's own room, linked without the adapter and the run-time: its parts reset and work
// alone, so nothing in it can call upward.

#include <gtest/gtest.h>

#include "platform/pc/devices.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/ports.h"

namespace {

using namespace platform;

int ticksSeen = 0;
void CountTick() {
  ++ticksSeen;
  PortOut(0x20, 0x20);
}

class PcAlone : public testing::Test {
 protected:
  void SetUp() override {
    const MachineConfig config;
    BeginMachineReset(config);
    ResetMemory(config.adapter);
    ResetTimerAndInterruptController();
    ResetKeyboard();
    ResetMouse(config.mousePresent);
    ResetSoundBlaster(config.soundCardPresent, config.soundBlasterBase);
    FinishMachineReset();
    ticksSeen = 0;
  }
};

TEST_F(PcAlone, TimerInterruptsReachTheHandlerOnVector8) {
  SetIntVec(8, CountTick);
  PortOut(0x43, 0x36);  // channel 0 at 1,193 ticks: about 1 kHz
  PortOut(0x40, 1193 & 0xFF);
  PortOut(0x40, 1193 >> 8);
  WaitTicks(MsToTicks(10));
  EXPECT_EQ(ticksSeen, 10);
}

TEST_F(PcAlone, KeyboardBiosHandsOutThePushedKeystroke) {
  PushKey('a', 0x1E);
  Registers regs;
  regs.ax = 0x0000;
  Intr(0x16, regs);
  EXPECT_EQ(regs.ax, 0x1E61);
  EXPECT_FALSE(KeyWaiting());
}

TEST_F(PcAlone, SoundBlasterAnswersItsReset) {
  PortOut(0x226, 1);
  WaitTicks(UsToTicks(3));
  PortOut(0x226, 0);
  EXPECT_EQ(PortIn(0x22A), 0xAA);
}

TEST_F(PcAlone, MouseWithoutAnAdapterUsesThePlainGraphicsSpace) {
  Registers regs;
  regs.ax = 0x0000;
  Intr(0x33, regs);
  regs.ax = 0x0003;
  Intr(0x33, regs);
  EXPECT_EQ(regs.cx, 320);
  EXPECT_EQ(regs.dx, 100);
}

}  // namespace
