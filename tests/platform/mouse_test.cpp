// The mouse driver: its functions through INT 33h, the hide counter, the ranges per display mode,
// the answers without a driver, and the host side (moves by frame pixel, the pointer's view).

#include "platform/pc/mouse.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/pc/interrupts.h"
#include "platform/pc/machine.h"
#include "platform/runtime/machine_reset.h"
#include "platform/video/video.h"
#include "support/test_machine.h"

namespace {

using platform::Registers;

Registers Mouse(std::uint16_t function, std::uint16_t cx = 0, std::uint16_t dx = 0) {
  Registers regs;
  regs.ax = function;
  regs.cx = cx;
  regs.dx = dx;
  platform::Intr(0x33, regs);
  return regs;
}

struct Position {
  int x, y;
  bool operator==(const Position&) const = default;
};

Position State() {
  Registers regs = Mouse(0x0003);
  return {regs.cx, regs.dx};
}

void SetVideoMode(std::uint8_t mode) {
  Registers regs;
  regs.ax = mode;
  platform::Intr(0x10, regs);
}

class MouseTest : public support::TestMachine {
 protected:
};

TEST_F(MouseTest, ResetReportsTwoButtonsAndHidesThePointer) {
  Registers regs = Mouse(0x0000);
  EXPECT_EQ(regs.ax, 0xFFFF);
  EXPECT_EQ(regs.bx, 2);
  EXPECT_FALSE(platform::MousePointer().visible);
  Mouse(0x0001);
  EXPECT_TRUE(platform::MousePointer().visible);
}

struct CounterCase {
  const char* name;
  std::vector<std::uint16_t> calls;  // after a reset
  bool visible;
};

class HideCounterTest : public MouseTest, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(HideCounterTest, CountsHidesAndShows) {
  SetVideoMode(0x12);
  Mouse(0x0000);
  for (std::uint16_t function : GetParam().calls) Mouse(function);
  EXPECT_EQ(platform::MousePointer().visible, GetParam().visible);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, HideCounterTest,
    ::testing::Values(CounterCase{"ResetOnly", {}, false}, CounterCase{"Show", {1}, true},
                      CounterCase{"ShowTwiceHideOnce", {1, 1, 2}, false},  // a show never passes 0
                      CounterCase{"HideTwiceNeedsTwoShows", {1, 2, 2, 1}, false},
                      CounterCase{"HideTwiceThenTwoShows", {1, 2, 2, 1, 1}, true},
                      CounterCase{"ResetAfterShow", {1, 0}, false}),
    [](const auto& info) { return std::string(info.param.name); });

struct ModeCase {
  const char* name;
  std::uint8_t mode;
  Position centre;
  Position farCorner;  // where a move far beyond the screen ends
};

class ModeRangeTest : public MouseTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeRangeTest, ResetCentresAndConfinesToTheScreen) {
  SetVideoMode(GetParam().mode);
  Mouse(0x0000);
  EXPECT_EQ(State(), GetParam().centre);
  platform::MouseMoveTo(5000, 5000);
  EXPECT_EQ(State(), GetParam().farCorner);
  platform::MouseMoveTo(-40, -40);
  EXPECT_EQ(State(), (Position{0, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ModeRangeTest,
    ::testing::Values(ModeCase{"Text", 0x03, {320, 96}, {632, 192}},  // rounded to the cell
                      ModeCase{"Vga640x480", 0x12, {320, 240}, {639, 479}},
                      ModeCase{"Ega640x350", 0x10, {320, 175}, {639, 349}},
                      ModeCase{"Ega320x200", 0x0D, {320, 100}, {639, 199}},
                      ModeCase{"Vga320x200", 0x13, {320, 100}, {639, 199}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MouseTest, RangesConfineThePointerAndAcceptEitherOrder) {
  SetVideoMode(0x12);
  Mouse(0x0000);
  platform::MouseMoveTo(300, 20);
  Mouse(0x0008, 479, 180);                   // given the other way round
  EXPECT_EQ(State(), (Position{300, 180}));  // moved inside at once
  Mouse(0x0007, 100, 200);
  EXPECT_EQ(State(), (Position{200, 180}));
  platform::MouseMoveTo(0, 600);
  EXPECT_EQ(State(), (Position{100, 479}));
}

TEST_F(MouseTest, ButtonsReadAsBits) {
  Mouse(0x0000);
  EXPECT_EQ(Mouse(0x0003).bx, 0);
  platform::MouseSetButton(platform::MouseButton::Left, true);
  EXPECT_EQ(Mouse(0x0003).bx, 1);
  platform::MouseSetButton(platform::MouseButton::Right, true);
  EXPECT_EQ(Mouse(0x0003).bx, 3);
  platform::MouseSetButton(platform::MouseButton::Left, false);
  EXPECT_EQ(Mouse(0x0003).bx, 2);
}

TEST_F(MouseTest, TextModeCountsEightUnitsPerCell) {
  SetVideoMode(0x03);
  Mouse(0x0000);
  Mouse(0x0001);
  // Column 10, row 5 of the 720×400 frame (9×16 cells), a few pixels into the cell.
  platform::MouseMoveToPixel(10 * 9 + 4, 5 * 16 + 9);
  EXPECT_EQ(State(), (Position{80, 40}));
  platform::MousePointerView view = platform::MousePointer();
  EXPECT_TRUE(view.textMode);
  EXPECT_EQ(view.frameX, 90);
  EXPECT_EQ(view.frameY, 80);
  EXPECT_EQ(State().y / 8 + 1, 6);  // the text lister's row
}

TEST_F(MouseTest, NarrowModesDoubleTheFramePixel) {
  SetVideoMode(0x13);
  Mouse(0x0000);
  Mouse(0x0001);
  platform::MouseMoveToPixel(100, 50);
  EXPECT_EQ(State(), (Position{200, 50}));
  platform::MousePointerView view = platform::MousePointer();
  EXPECT_FALSE(view.textMode);
  EXPECT_EQ(view.frameX, 100);
  EXPECT_EQ(view.frameY, 50);
}

TEST_F(MouseTest, WidePixelsMapOneToOne) {
  SetVideoMode(0x12);
  Mouse(0x0000);
  platform::MouseMoveToPixel(639, 479);
  EXPECT_EQ(State(), (Position{639, 479}));
  EXPECT_EQ(platform::MousePointer().frameX, 639);
}

TEST(NoMouseTest, AnswersNoDriverAndNoButtonsAtTheOrigin) {
  platform::MachineConfig config;
  config.mousePresent = false;
  platform::ResetMachine(config);
  Registers reset;
  reset.ax = 0x0000;
  reset.bx = 0x1234;
  platform::Intr(0x33, reset);
  EXPECT_EQ(reset.ax, 0);

  platform::MouseSetButton(platform::MouseButton::Left, true);
  platform::MouseMoveTo(100, 100);
  Registers state;
  state.ax = 0x0003;
  state.bx = state.cx = state.dx = 0x5555;
  platform::Intr(0x33, state);
  EXPECT_EQ(state.bx, 0);
  EXPECT_EQ(state.cx, 0);
  EXPECT_EQ(state.dx, 0);

  Mouse(0x0001);
  EXPECT_FALSE(platform::MousePointer().visible);
}

}  // namespace
