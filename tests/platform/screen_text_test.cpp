// The screen's text for readers: a text screen's characters as UTF-8 lines, and the rows a
// program recorded on a graphics screen until a mode set clears them.

#include "platform/runtime/screen_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/pc/interrupts.h"
#include "platform/runtime/crt.h"
#include "support/test_machine.h"

namespace {

using namespace platform;

class ScreenTextTest : public support::TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    TextMode(kCo80);
  }
};

TEST_F(ScreenTextTest, TextScreenGivesItsRowsWithoutTrailingBlanksInUtf8) {
  GotoXY(1, 1);
  Write(
      "Gr\x81\xE1"
      "e  ");
  GotoXY(3, 2);
  Write("\xC9\xCD\xBB");
  const std::string text = ScreenTextUtf8();
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1), "Grüße\n  ╔═╗\n");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
}

TEST_F(ScreenTextTest, GraphicsRowsAreKeptInRowOrderUntilAModeSetClearsThem) {
  Registers regs;
  regs.ax = 0x0012;
  Intr(0x10, regs);
  RecordGraphicsTextRow(5, "zweite Zeile  ");
  RecordGraphicsTextRow(2, "erste Zeile");
  RecordGraphicsTextRow(5, "Zweite Zeile");
  EXPECT_EQ(ScreenTextUtf8(), "erste Zeile\nZweite Zeile\n");
  Intr(0x10, regs);
  EXPECT_EQ(ScreenTextUtf8(), "");
}

// Text written over a row's cells from a column keeps the rest of the row; a row taken whole
// replaces it. Graphics cells are 8×8, a VGA text screen's 9×16.
TEST_F(ScreenTextTest, GraphicsTextWrittenFromAColumnKeepsTheRestOfItsRow) {
  const ScreenTextCells text = ScreenCells();
  EXPECT_EQ(text.cellWidth, 9);
  EXPECT_EQ(text.cellHeight, 16);
  EXPECT_EQ(text.rows.size(), 25u);
  Registers regs;
  regs.ax = 0x0012;
  Intr(0x10, regs);
  RecordGraphicsText(58, 0, std::string(10, ' '));
  RecordGraphicsText(58, 4, "Mitte");
  RecordGraphicsText(58, 12, "Ende");
  RecordGraphicsText(3, 2, "x");
  ScreenTextCells graphics = ScreenCells();
  EXPECT_EQ(graphics.cellWidth, 8);
  EXPECT_EQ(graphics.cellHeight, 8);
  EXPECT_EQ(graphics.rows, (std::map<int, std::string>{{3, "  x"}, {58, "    Mitte   Ende"}}));
  RecordGraphicsTextRow(3, "y");
  EXPECT_EQ(ScreenCells().rows.at(3), "y");
}

}  // namespace
