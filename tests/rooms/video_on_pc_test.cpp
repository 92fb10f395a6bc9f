// The adapter's room on the PC's, linked without the run-time: the video BIOS, video memory and
// the render work without the console, and the adapter tells the mouse driver its display.

#include <gtest/gtest.h>

#include "platform/pc/devices.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/video/video.h"
#include "platform/video/video_bios.h"

namespace {

using namespace platform;

class VideoOnPc : public testing::Test {
 protected:
  void SetUp() override {
    const MachineConfig config;
    BeginMachineReset(config);
    ResetMemory(config.adapter);
    ResetTimerAndInterruptController();
    ResetKeyboard();
    ResetVideo(config.adapter);
    ResetMouse(config.mousePresent);
    FinishMachineReset();
  }

  static void Bios(std::uint16_t ax) {
    Registers regs;
    regs.ax = ax;
    Intr(0x10, regs);
  }
};

TEST_F(VideoOnPc, ModeSetByTheBiosShowsWhatVideoMemoryHolds) {
  Bios(0x0013);
  MemWrite(0xA000, 0, 4);  // colour 4 of the power-on palette: red
  Frame frame;
  RenderFrame(frame);
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 200);
  EXPECT_EQ(frame.pixels[0], 0xAA0000u);
  EXPECT_EQ(frame.pixels[1], 0x000000u);
}

TEST_F(VideoOnPc, ScreenClearingModeSetTellsItsHookAndAKeepingOneDoesNot) {
  static int cleared = 0;
  cleared = 0;
  SetScreenClearedHook([] { ++cleared; });
  Bios(0x0012);
  Bios(0x0092);  // bit 7: keep video memory
  SetScreenClearedHook(nullptr);
  EXPECT_EQ(cleared, 1);
}

TEST_F(VideoOnPc, MouseDriverTakesItsRangesFromTheDisplay) {
  Bios(0x0012);
  Registers regs;
  regs.ax = 0x0000;
  Intr(0x33, regs);
  regs.ax = 0x0003;
  Intr(0x33, regs);
  EXPECT_EQ(regs.cx, 320);
  EXPECT_EQ(regs.dx, 240);
}

}  // namespace
