// The text console: text mode and attributes, cursor placement, direct writes into text memory
// (CR, LF, BS, wrapping, scrolling, clearing), output through the BIOS onto graphics screens,
// Ctrl-Break, Delay, and the transcript printed at a program stop.

#include "platform/runtime/crt.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/pc/memory.h"
#include "platform/runtime/cp437.h"
#include "platform/runtime/graph.h"
#include "platform/runtime/machine_reset.h"
#include "platform/runtime/runtime.h"
#include "platform/video/fonts/bios_fonts.h"
#include "support/machine_probes.h"
#include "support/test_machine.h"

namespace {

using namespace platform;

struct Cell {
  char character;
  std::uint8_t attribute;
  bool operator==(const Cell&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Cell& cell) {
  return out << "'" << cell.character << "'/" << std::hex << int(cell.attribute);
}

// Column and row from 1, as GotoXY counts.
Cell CellAt(int column, int row, std::uint16_t segment = 0xB800) {
  const std::uint16_t offset = std::uint16_t(2 * ((row - 1) * 80 + column - 1));
  return {char(MemRead(segment, offset)), MemRead(segment, std::uint16_t(offset + 1))};
}

std::string RowText(int row, int from = 1, int to = 80) {
  std::string text;
  for (int column = from; column <= to; ++column) text += CellAt(column, row).character;
  return text;
}

class ConsoleTest : public support::TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    TextMode(kCo80);
  }
};

// ---- Mode and attributes ----

TEST_F(ConsoleTest, TextModeClearsHomesAndSwitchesDirectVideoOn) {
  SetTextAttr(0x1E);
  GotoXY(10, 10);
  Write("text");
  SetDirectVideo(false);
  TextMode(kCo80);
  EXPECT_EQ(MemRead(kBiosDataSegment, kBiosVideoMode), 0x03);
  EXPECT_TRUE(DirectVideo());
  EXPECT_EQ(TextAttr(), 0x1E);
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
  EXPECT_EQ(RowText(10), std::string(80, ' '));
}

struct AttrCase {
  std::uint8_t start;
  bool background;  // TextBackground, else TextColor
  std::uint8_t colour;
  std::uint8_t expected;
};

class AttributeTest : public ConsoleTest, public ::testing::WithParamInterface<AttrCase> {};

TEST_P(AttributeTest, ColourCallsChangeTheirBitsOnly) {
  const AttrCase c = GetParam();
  SetTextAttr(c.start);
  if (c.background) {
    TextBackground(c.colour);
  } else {
    TextColor(c.colour);
  }
  EXPECT_EQ(TextAttr(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, AttributeTest,
                         ::testing::Values(AttrCase{0x07, false, 14, 0x0E},
                                           AttrCase{0x0E, true, 1, 0x1E},
                                           AttrCase{0x1E, false, 0x8E, 0x9E},  // with blink
                                           AttrCase{0x9E, false, 0x0C, 0x1C},  // blink off
                                           AttrCase{0x1E, false, 30, 0x1E},    // & 8Fh
                                           AttrCase{0x8E, true, 9, 0x9E},      // bits 4–6 only
                                           AttrCase{0x7F, true, 0, 0x0F}));

// ---- Direct writes ----

TEST_F(ConsoleTest, WriteStoresCellsInTheAttributeAndAdvancesTheCursor) {
  SetTextAttr(0x1E);
  GotoXY(5, 3);
  Write("Ab");
  EXPECT_EQ(CellAt(5, 3), (Cell{'A', 0x1E}));
  EXPECT_EQ(CellAt(6, 3), (Cell{'b', 0x1E}));
  EXPECT_EQ(CellAt(7, 3), (Cell{' ', 0x07}));
  EXPECT_EQ(WhereX(), 7);
  EXPECT_EQ(WhereY(), 3);
  Write(String255("cd"));
  EXPECT_EQ(RowText(3, 5, 8), "Abcd");
}

TEST_F(ConsoleTest, GotoXYOutsideTheScreenIsIgnored) {
  GotoXY(4, 6);
  GotoXY(81, 1);
  GotoXY(1, 26);
  GotoXY(0, 3);
  EXPECT_EQ(WhereX(), 4);
  EXPECT_EQ(WhereY(), 6);
  GotoXY(80, 25);
  EXPECT_EQ(WhereX(), 80);
  EXPECT_EQ(WhereY(), 25);
}

struct NumberCase {
  std::int64_t value;
  int width;
  const char* text;
};

class NumberTest : public ConsoleTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(NumberTest, IntegersAreRightAlignedInTheirField) {
  const NumberCase c = GetParam();
  Write(c.value, c.width);
  Write("|");
  const std::string expected = std::string(c.text) + "|";
  EXPECT_EQ(RowText(1, 1, int(expected.size())), expected);
}

INSTANTIATE_TEST_SUITE_P(Fields, NumberTest,
                         ::testing::Values(NumberCase{0, 4, "   0"}, NumberCase{100, 4, " 100"},
                                           NumberCase{42, 0, "42"}, NumberCase{-7, 3, " -7"},
                                           NumberCase{12345, 2, "12345"},
                                           NumberCase{-2147483648LL, 12, " -2147483648"}));

TEST_F(ConsoleTest, LineFeedGoesDownAndCarriageReturnToColumnOne) {
  Write("ab\ncd\rX");
  EXPECT_EQ(RowText(1, 1, 4), "ab  ");
  EXPECT_EQ(RowText(2, 1, 4), "X cd");
  EXPECT_EQ(WhereX(), 2);
  EXPECT_EQ(WhereY(), 2);
  WriteLn("!");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 3);
}

TEST_F(ConsoleTest, BackspaceStepsBackAndBellIsIgnored) {
  Write("ab\bX\a");
  EXPECT_EQ(RowText(1, 1, 3), "aX ");
  EXPECT_EQ(WhereX(), 3);
  Write("\r\b");
  EXPECT_EQ(WhereX(), 1);
}

TEST_F(ConsoleTest, WritingPastColumn80WrapsToTheNextRow) {
  GotoXY(79, 2);
  Write("abc");
  EXPECT_EQ(CellAt(79, 2).character, 'a');
  EXPECT_EQ(CellAt(80, 2).character, 'b');
  EXPECT_EQ(CellAt(1, 3).character, 'c');
  EXPECT_EQ(WhereX(), 2);
  EXPECT_EQ(WhereY(), 3);
}

TEST_F(ConsoleTest, LineFeedOnTheLastRowScrollsTheScreen) {
  for (int row = 1; row <= 25; ++row) {
    Write("row ");
    Write(row, 2);
    if (row < 25) Write("\r\n");
  }
  SetTextAttr(0x4F);
  Write("\n");
  EXPECT_EQ(RowText(1, 1, 6), "row  2");
  EXPECT_EQ(RowText(24, 1, 6), "row 25");
  for (int column = 1; column <= 80; ++column) EXPECT_EQ(CellAt(column, 25), (Cell{' ', 0x4F}));
  EXPECT_EQ(WhereY(), 25);
  EXPECT_EQ(WhereX(), 7);

  GotoXY(80, 25);
  Write("z");  // the last cell: the cursor wraps and the screen scrolls once more
  EXPECT_EQ(CellAt(80, 24).character, 'z');
  EXPECT_EQ(RowText(1, 1, 6), "row  3");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 25);
}

TEST_F(ConsoleTest, ClrEolClearsFromTheCursorInTheAttribute) {
  GotoXY(1, 3);
  Write(std::string(79, 'x'));
  Write("\r\n");
  Write(std::string(10, 'y'));
  GotoXY(10, 3);
  SetTextAttr(0x1E);
  ClrEol();
  EXPECT_EQ(RowText(3, 1, 9), std::string(9, 'x'));
  EXPECT_EQ(CellAt(9, 3), (Cell{'x', 0x07}));
  for (int column = 10; column <= 80; ++column) EXPECT_EQ(CellAt(column, 3), (Cell{' ', 0x1E}));
  EXPECT_EQ(RowText(4, 1, 10), std::string(10, 'y'));
  EXPECT_EQ(WhereX(), 10);
  EXPECT_EQ(WhereY(), 3);
}

TEST_F(ConsoleTest, ClrScrFillsTheScreenInTheAttributeAndHomesTheCursor) {
  GotoXY(30, 12);
  Write("something");
  SetTextAttr(0x1E);
  ClrScr();
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      ASSERT_EQ(CellAt(column, row), (Cell{' ', 0x1E})) << column << "," << row;
    }
  }
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
}

TEST_F(ConsoleTest, DirectVideoOffInTextModeGoesThroughTheBios) {
  SetDirectVideo(false);
  GotoXY(3, 4);
  Write("hi\r\n");
  EXPECT_EQ(RowText(4, 3, 4), "hi");
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 5);
  SetTextAttr(0x2F);
  ClrScr();
  EXPECT_EQ(CellAt(40, 13), (Cell{' ', 0x2F}));
  EXPECT_EQ(WhereY(), 1);
}

TEST(ConsoleHerculesTest, DirectWritesGoToTheMonochromeTextMemory) {
  MachineConfig config;
  config.adapter = Adapter::Hercules;
  ResetMachine(config);
  ASSERT_EQ(MemRead(kBiosDataSegment, kBiosVideoMode), 7);
  GotoXY(1, 2);
  Write("H");
  EXPECT_EQ(CellAt(1, 2, 0xB000), (Cell{'H', 0x07}));
}

// ---- Graphics screens ----

class ConsoleOnGraphicsTest : public support::GraphicsTest,
                              public ::testing::WithParamInterface<bool> {};

TEST_P(ConsoleOnGraphicsTest, TeletypeDrawsGlyphsInTheForegroundColour) {
  SetDirectVideo(GetParam());  // on a graphics screen both go through the BIOS
  SetTextAttr(0x1E);
  ClrScr();
  WriteLn("A");
  Write("B");
  const auto screen = support::ReadPlanarScreen();
  const std::string text = "AB";
  for (int line = 0; line < 2; ++line) {
    const std::size_t glyph = std::uint8_t(text[line]) * 16u;
    for (int row = 0; row < 16; ++row) {
      for (int col = 0; col < 9; ++col) {
        const bool set = col < 8 && (BiosFont8x16[glyph + row] & (0x80 >> col));
        ASSERT_EQ(screen.Pixel(col, 16 * line + row), set ? 14 : 0)
            << "line " << line << " at " << col << "," << row;
      }
    }
  }
  EXPECT_EQ(WhereX(), 2);
  EXPECT_EQ(WhereY(), 2);
}

INSTANTIATE_TEST_SUITE_P(DirectVideo, ConsoleOnGraphicsTest, ::testing::Bool());

class ConsoleClearOnGraphicsTest : public support::GraphicsTest {};

TEST_F(ConsoleClearOnGraphicsTest, ClrScrClearsTheTextWindowInBlack) {
  SetFillStyle(kSolidFill, 7);
  Bar(0, 0, 639, 479);
  SetDirectVideo(false);
  SetTextAttr(0x1E);
  GotoXY(20, 10);
  ClrScr();
  const auto screen = support::ReadPlanarScreen();
  EXPECT_EQ(screen.Pixel(0, 0), 0);
  EXPECT_EQ(screen.Pixel(639, 399), 0);
  EXPECT_EQ(screen.Pixel(0, 400), 7) << "the window is 25 rows of 16 pixels";
  EXPECT_EQ(WhereX(), 1);
  EXPECT_EQ(WhereY(), 1);
}

// ---- Ctrl-Break and Delay ----

struct BreakCase {
  const char* name;
  std::function<void()> operation;
};

void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.name; }

class CtrlBreakTest : public ConsoleTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(CtrlBreakTest, AScreenOperationEndsTheProgramWhileCheckBreakIsOn) {
  PressCtrlBreak();
  const auto stop = support::CatchStop(GetParam().operation);
  EXPECT_TRUE(stop.stopped);
  EXPECT_EQ(stop.exitCode, kCtrlBreakExitCode);
}

TEST_P(CtrlBreakTest, NothingHappensWithCheckBreakOff) {
  SetCheckBreak(false);
  PressCtrlBreak();
  const auto stop = support::CatchStop(GetParam().operation);
  EXPECT_FALSE(stop.stopped);
}

INSTANTIATE_TEST_SUITE_P(Operations, CtrlBreakTest,
                         ::testing::Values(BreakCase{"Write", [] { Write("x"); }},
                                           BreakCase{"WriteLn", [] { WriteLn(); }},
                                           BreakCase{"WriteNumber", [] { Write(5, 3); }},
                                           BreakCase{"ClrScr", [] { ClrScr(); }},
                                           BreakCase{"ClrEol", [] { ClrEol(); }},
                                           BreakCase{"GotoXY", [] { GotoXY(2, 2); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConsoleTest, DelayLetsItsMachineTimePass) {
  const Ticks before = Now();
  Delay(100);
  EXPECT_GE(Now() - before, MsToTicks(100));
  EXPECT_LT(Now() - before, MsToTicks(101));
}

// ---- Transcript ----

std::string TranscriptAfterStop() {
  return support::CatchStop([] { Halt(1); }).output;
}

TEST_F(ConsoleTest, TheMessageBeforeAStopIsPrintedOnceAsUtf8) {
  WriteLn("old screen");
  ClrScr();
  WriteLn(Cp437("Lesefehler in Datei: bär.pcx"));
  Write(Cp437("zweite Zeile ohne Ende"));
  EXPECT_EQ(TranscriptAfterStop(), "Lesefehler in Datei: bär.pcx\nzweite Zeile ohne Ende\n");
  EXPECT_EQ(TranscriptAfterStop(), "") << "printed once";
}

TEST_F(ConsoleTest, TranscriptKeepsTheLineStructure) {
  Write("a\r\nb\n\rc\rd\n\ne\x1B");
  Write("fg\bh\a");
  EXPECT_EQ(TranscriptAfterStop(), "a\nb\nc\nd\n\ne\u2190fh\n");
}

TEST_F(ConsoleTest, TranscriptKeepsTheLast50Lines) {
  for (int line = 1; line <= 60; ++line) {
    Write(line);
    WriteLn();
  }
  std::string expected;
  for (int line = 11; line <= 60; ++line) expected += std::to_string(line) + "\n";
  EXPECT_EQ(TranscriptAfterStop(), expected);
}

TEST_F(ConsoleTest, TextModeStartsANewTranscript) {
  WriteLn("before");
  TextMode(kCo80);
  WriteLn("after");
  EXPECT_EQ(TranscriptAfterStop(), "after\n");
}

}  // namespace
