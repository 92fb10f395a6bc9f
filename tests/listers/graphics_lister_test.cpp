// The graphics-mode lister on the 640×480 16-colour screen with text files made in code: the
// glyph writer's plane bytes, the frame's colours, the lines it stores, and the pages and
// position figures under scripted keys and clicks. Text on screen is read back by matching the
// cells' plane bytes against the font.

#include "listers/graphics_lister.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "listers/graphics_lister_internal.h"
#include "listers/lister_font_8x8.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/machine.h"
#include "platform/pc/mouse.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/graph.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/machine_reset.h"
#include "support/machine_probes.h"
#include "support/script_host.h"
#include "support/test_machine.h"

namespace {

using platform::MouseButton;
using support::DosText;
using support::PlanarScreen;
using support::ReadPlanarScreen;
using support::RunWithHost;
using support::ScriptHost;

// Colours: page text yellow (14) on blue (1), the bar the other way round; 5 was there before.
constexpr std::uint8_t kBlue = 1, kYellow = 14, kBefore = 5;
constexpr int kFirstRow = 3;
constexpr std::uint32_t kPageMs = 300;  // a full page is drawn byte by byte

// The character whose glyph matches the cell's eight bytes in `plane`, printable ASCII first;
// '?' when none does.
char CellChar(const PlanarScreen& screen, int row, int column, int plane) {
  std::uint8_t cell[8];
  for (int k = 0; k < 8; ++k) cell[k] = screen.planes[plane][(8 * row + k) * 80 + column];
  auto matches = [&](int c) {
    for (int k = 0; k < 8; ++k) {
      if (listers::ListerFont8x8[c * 8 + k] != cell[k]) return false;
    }
    return true;
  };
  for (int c = 0x20; c < 0x7F; ++c) {
    if (matches(c)) return char(c);
  }
  for (int c = 0; c < 256; ++c) {
    if (matches(c)) return char(c);
  }
  return '?';
}

// A page row's text (ink in planes 1–3), or the bar row's (ink in plane 0).
std::string RowText(const PlanarScreen& screen, int row, int from = 0, int count = 80) {
  const int inkPlane = row == listers::kBarRow ? 0 : 1;
  std::string text;
  for (int c = from; c < from + count; ++c) text += CellChar(screen, row, c, inkPlane);
  return text;
}

std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

std::vector<std::string> NumberedLines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("Zeile " + std::to_string(i));
  return lines;
}

class GraphicsListerTest : public support::TestMachine {
 protected:
  void SetUp() override { Restart(platform::MachineConfig{}); }

  // A fresh machine in 640×480 graphics, the whole screen painted in colour 5.
  void Restart(const platform::MachineConfig& config) {
    TestMachine::Restart(config);
    std::int16_t driver = platform::kVgaDriver, mode = platform::kVgaHi;
    platform::InitGraph(driver, mode, "");
    ASSERT_EQ(platform::GraphResult(), platform::kGrOk);
    platform::SetFillStyle(platform::kSolidFill, kBefore);
    platform::Bar(0, 0, 639, 479);
  }

  static void MountText(const std::vector<std::string>& lines, bool lastEnded = true) {
    platform::MountMemory({{"TEXT.TXT", DosText(lines, lastEnded)}});
  }

  static bool Show(ScriptHost& host) {
    return RunWithHost(host, [] { listers::ShowTextFile("TEXT.TXT", kFirstRow); });
  }

  static listers::TextFileView Load() {
    listers::TextFileView view;
    view.fileName = "TEXT.TXT";
    listers::LoadTextFile(view);
    return view;
  }
};

// ---- The glyph writer

TEST_F(GraphicsListerTest, TextRowWritesGlyphIntoPlanes123AndComplementIntoPlane0) {
  listers::DrawTextRow(kFirstRow, "A");
  const PlanarScreen screen = ReadPlanarScreen();
  EXPECT_EQ(support::ReadMapMask(), 0x0E);
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const int line = (8 * kFirstRow + k) * 80;
    const std::uint8_t glyph = listers::ListerFont8x8[0x41 * 8 + k];
    EXPECT_EQ(screen.planes[0][line], std::uint8_t(~glyph));
    for (int p = 1; p < 4; ++p) EXPECT_EQ(screen.planes[p][line], glyph);
    for (int c = 1; c < 80; ++c) {
      ASSERT_EQ(screen.planes[0][line + c], 0xFF);
      for (int p = 1; p < 4; ++p) ASSERT_EQ(screen.planes[p][line + c], 0x00);
    }
  }
  EXPECT_EQ(screen.Pixel(2, 8 * kFirstRow), kYellow);  // top of the A
  EXPECT_EQ(screen.Pixel(0, 8 * kFirstRow), kBlue);
  EXPECT_EQ(screen.Pixel(639, 8 * kFirstRow + 7), kBlue);
  EXPECT_EQ(screen.Pixel(0, 8 * kFirstRow - 1), kBefore);  // the row above is untouched
  EXPECT_EQ(screen.Pixel(0, 8 * kFirstRow + 8), kBefore);  // and the row below
}

TEST_F(GraphicsListerTest, BarTextWritesGlyphIntoPlane0AndTouchesOnlyItsCells) {
  listers::DrawBarText(5, "A");
  const PlanarScreen screen = ReadPlanarScreen();
  EXPECT_EQ(support::ReadMapMask(), 0x0E);
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const int line = (464 + k) * 80;
    const std::uint8_t glyph = listers::ListerFont8x8[0x41 * 8 + k];
    EXPECT_EQ(screen.planes[0][line + 5], glyph);
    for (int p = 1; p < 4; ++p) EXPECT_EQ(screen.planes[p][line + 5], std::uint8_t(~glyph));
  }
  for (int y = 464; y < 472; ++y) {
    EXPECT_EQ(screen.Pixel(39, y), kBefore);  // the cells beside it
    EXPECT_EQ(screen.Pixel(48, y), kBefore);
  }
  EXPECT_EQ(screen.Pixel(40, 464), kYellow);  // a clear pixel of the A
  EXPECT_EQ(screen.Pixel(42, 464), kBlue);
}

// ---- The frame, the stored lines and the position field

TEST_F(GraphicsListerTest, FrameColoursAndTexts) {
  MountText({"Erste Zeile", "Zweite"});
  PlanarScreen screen;
  ScriptHost host;
  host.Wait(kPageMs).Then(1, [&] { screen = ReadPlanarScreen(); });
  host.Key(0x1B, platform::scan::Esc);
  ASSERT_TRUE(Show(host));
  for (int y = 0; y < 24; ++y) ASSERT_EQ(screen.Pixel(y * 20, y), kBefore);  // menu rows stay
  EXPECT_EQ(RowText(screen, 3), Padded("Erste Zeile"));
  EXPECT_EQ(RowText(screen, 4), Padded("Zweite"));
  EXPECT_EQ(RowText(screen, 57), Padded(""));
  EXPECT_EQ(screen.Pixel(639, 24), kBlue);
  EXPECT_EQ(screen.Pixel(639, 463), kBlue);
  EXPECT_EQ(RowText(screen, 58, 0, 60),
            " 100 %" + std::string(16, ' ') + listers::kTextFileBanner + " ");
  EXPECT_EQ(screen.Pixel(0, 464), kYellow);  // the bar's paper
  EXPECT_EQ(screen.Pixel(639, 471), kYellow);
  EXPECT_EQ(RowText(screen, 59), listers::kButtonRowText);
  for (int y = 472; y < 480; ++y) {
    EXPECT_EQ(screen.Pixel(27 * 8 + 3, y), kYellow);  // the vertical lines join
    EXPECT_EQ(screen.Pixel(53 * 8 + 4, y), kYellow);
    EXPECT_EQ(screen.Pixel(27 * 8 + 2, y), kBlue);
  }
  for (int p = 0; p < 4; ++p) EXPECT_EQ(screen.planes[p].size(), 80u * 480u);
}

TEST_F(GraphicsListerTest, StoresLinesCutAt80WithTabsAndControlBytes) {
  const std::string hundred(100, 'h');
  MountText({hundred, std::string(74, 'a') + "\tRest", "\tX",
             "b\x07"
             "c",
             "", "a\tb\tc"});
  listers::TextFileView view = Load();
  std::vector<std::string> texts;
  for (const listers::TextFileLine* line = view.head; line; line = line->next) {
    texts.push_back(line->text.str());
  }
  EXPECT_EQ(texts,
            (std::vector<std::string>{std::string(80, 'h'),
                                      std::string(74, 'a') + std::string(6, ' '), "        X",
                                      "b\x07"
                                      "c",
                                      "", "a        b        c"}));
  EXPECT_EQ(view.lineCount, 6);
  EXPECT_EQ(view.top, view.head);
  EXPECT_EQ(view.topLineNumber, 1);
  EXPECT_EQ(RowText(ReadPlanarScreen(), 30), Padded(""));  // the message row is blank again
}

TEST_F(GraphicsListerTest, CtrlZAndAnOpenLastLineEndTheFile) {
  MountText({"eins", "zwei\x1A", "drei"}, false);
  EXPECT_EQ(Load().lineCount, 2);
  MountText({"eins", "zwei"}, false);
  EXPECT_EQ(Load().lineCount, 2);
  MountText({}, false);
  EXPECT_EQ(Load().lineCount, 0);
}

TEST_F(GraphicsListerTest, ControlByteShowsItsGlyph) {
  MountText(
      {"b\x07"
       "c"});
  PlanarScreen screen;
  ScriptHost host;
  host.Wait(kPageMs).Then(1, [&] { screen = ReadPlanarScreen(); }).Key(0x1B, 0x01);
  ASSERT_TRUE(Show(host));
  EXPECT_EQ(RowText(screen, 3, 0, 3),
            "b\x07"
            "c");
}

// ---- Paging

struct PageStep {
  std::uint8_t character, scanCode;  // the keystroke (0 and a scan code for extended keys)
  int topLine;                       // expected top line afterwards (0: blank page)
  std::string position;              // expected cell columns 1–5 of the bar row
};

struct PagingCase {
  const char* label;
  int lines;
  int startTop;
  std::string startPosition;
  std::vector<PageStep> steps;
};

void PrintTo(const PagingCase& c, std::ostream* os) { *os << c.label; }

constexpr std::uint8_t kPgDn = 0x51, kPgUp = 0x49;
PageStep Forward(int top, std::string position) { return {0, kPgDn, top, std::move(position)}; }
PageStep Back(int top, std::string position) { return {0, kPgUp, top, std::move(position)}; }

class PagingTest : public GraphicsListerTest, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(PagingTest, TopLinesAndPositions) {
  const PagingCase& c = GetParam();
  MountText(NumberedLines(c.lines));
  struct Seen {
    std::string top, next, position;
  };
  std::vector<Seen> seen;
  auto capture = [&] {
    const PlanarScreen screen = ReadPlanarScreen();
    seen.push_back({RowText(screen, 3), RowText(screen, 4), RowText(screen, 58, 1, 5)});
  };
  ScriptHost host;
  host.Wait(kPageMs).Then(1, capture);
  for (const PageStep& step : c.steps) {
    host.Key(step.character, step.scanCode).Wait(kPageMs).Then(1, capture);
  }
  host.Key(0x1B, 0x01);
  ASSERT_TRUE(Show(host));
  ASSERT_EQ(seen.size(), c.steps.size() + 1);
  auto lineText = [&](int number) {
    return Padded(number >= 1 && number <= c.lines ? "Zeile " + std::to_string(number) : "");
  };
  EXPECT_EQ(seen[0].top, lineText(c.startTop));
  EXPECT_EQ(seen[0].position, c.startPosition);
  for (std::size_t i = 0; i < c.steps.size(); ++i) {
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(seen[i + 1].top, lineText(c.steps[i].topLine));
    EXPECT_EQ(seen[i + 1].next, lineText(c.steps[i].topLine + 1));
    EXPECT_EQ(seen[i + 1].position, c.steps[i].position);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PagingTest,
    ::testing::Values(
        PagingCase{"Lines54", 54, 1, "100 %", {Forward(54, "100 %"), Back(1, "100 %")}},
        PagingCase{"Lines55", 55, 1, "  1 %", {Forward(55, "100 %"), Back(1, "  1 %")}},
        PagingCase{"Lines120",
                   120,
                   1,
                   "  0 %",
                   {Forward(56, " 46 %"), Forward(111, " 92 %"), Forward(120, "100 %"),
                    Forward(120, "100 %"), Back(65, " 54 %"), Back(10, "  8 %"), Back(1, "  0 %"),
                    Back(1, "  0 %")}},
        PagingCase{"Lines1000",
                   1000,
                   1,
                   "  0 %",
                   {Forward(56, "  5 %"), Forward(111, " 11 %"), Forward(166, " 16 %"),
                    Forward(221, " 22 %"), Forward(276, " 27 %"), Forward(331, " 33 %")}},
        PagingCase{"EmptyFile", 0, 0, "100 %", {Forward(0, "100 %"), Back(0, "100 %")}},
        PagingCase{
            "ArrowsPageToo", 120, 1, "  0 %", {{0, 0x50, 56, " 46 %"}, {0, 0x48, 1, "  0 %"}}},
        PagingCase{"TypedCapitalsPage",
                   200,
                   1,
                   "  0 %",
                   {{'P', 0x19, 56, " 28 %"},
                    {'Q', 0x10, 111, " 55 %"},
                    {'H', 0x23, 56, " 28 %"},
                    {'I', 0x17, 1, "  0 %"}}},
        PagingCase{"OtherKeysDoNothing",
                   200,
                   1,
                   "  0 %",
                   {{0, 0x4F, 1, "  0 %"},
                    {0, 0x47, 1, "  0 %"},
                    {'p', 0x19, 1, "  0 %"},
                    {0x0D, 0x1C, 1, "  0 %"}}}),
    [](const ::testing::TestParamInfo<PagingCase>& info) { return std::string(info.param.label); });

// ---- The mouse fields

TEST_F(GraphicsListerTest, ButtonAtGivesTheThirdUnderThePointer) {
  listers::InitListerMouse();
  EXPECT_EQ(listers::ButtonAt(), 0);
  struct Case {
    int x, y;
    MouseButton button;
    int third;
  };
  for (Case c : {Case{0, 464, MouseButton::Left, 1}, Case{213, 470, MouseButton::Left, 1},
                 Case{214, 479, MouseButton::Left, 2}, Case{427, 464, MouseButton::Right, 2},
                 Case{428, 475, MouseButton::Left, 3}, Case{639, 479, MouseButton::Right, 3}}) {
    SCOPED_TRACE(c.x);
    platform::MouseMoveTo(c.x, c.y);
    platform::MouseSetButton(c.button, true);
    EXPECT_EQ(listers::ButtonAt(), c.third);
    platform::MouseSetButton(c.button, false);
    EXPECT_EQ(listers::ButtonAt(), 0);
  }
}

TEST_F(GraphicsListerTest, MouseIsConfinedToTheTwoBottomCellRows) {
  listers::InitListerMouse();
  platform::MouseMoveTo(300, 0);
  platform::Registers regs;
  regs.ax = 0x0003;
  platform::Intr(0x33, regs);
  EXPECT_EQ(regs.dx, 464);
  platform::MouseMoveTo(300, 479);
  regs.ax = 0x0003;
  platform::Intr(0x33, regs);
  EXPECT_EQ(regs.dx, 479);
  EXPECT_FALSE(platform::MousePointer().visible);  // hidden after the reset
}

struct ClickCase {
  const char* label;
  int x, y;
  int topLine;  // after a held click on page 2 of 200 lines
  bool leaves;
};

void PrintTo(const ClickCase& c, std::ostream* os) { *os << c.label; }

class ClickTest : public GraphicsListerTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ClickTest, HeldClickMovesOnePage) {
  const ClickCase& c = GetParam();
  MountText(NumberedLines(200));
  std::string top;
  ScriptHost host;
  host.Wait(kPageMs).Key('P', 0x19).Wait(kPageMs);  // to line 56
  host.MoveMouse(c.x, c.y).Button(MouseButton::Left, true).Wait(3 * kPageMs);
  host.Then(1, [&] { top = RowText(ReadPlanarScreen(), 3); });
  host.Button(MouseButton::Left, false).Wait(kPageMs).Key(0x1B, 0x01);
  ASSERT_TRUE(Show(host));
  // Leaving on the click ends the lister before the rest of the script runs.
  EXPECT_EQ(top.empty(), c.leaves);
  if (!c.leaves) {
    EXPECT_EQ(top, Padded("Zeile " + std::to_string(c.topLine)));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClickTest,
                         ::testing::Values(ClickCase{"X213ButtonRowForward", 213, 475, 111, false},
                                           ClickCase{"X213BarRowForward", 213, 464, 111, false},
                                           ClickCase{"X214ButtonRowBack", 214, 475, 1, false},
                                           ClickCase{"X214BarRowBack", 214, 466, 1, false},
                                           ClickCase{"X428ButtonRowLeaves", 428, 479, 0, true},
                                           ClickCase{"X428BarRowLeaves", 428, 464, 0, true}),
                         [](const ::testing::TestParamInfo<ClickCase>& info) {
                           return std::string(info.param.label);
                         });

TEST_F(GraphicsListerTest, WithoutMouseDriverTheKeyboardPages) {
  Restart(platform::MachineConfig{.mousePresent = false});
  MountText(NumberedLines(120));
  std::string top;
  ScriptHost host;
  host.Wait(kPageMs).Key(0, kPgDn).Wait(kPageMs);
  host.Then(1, [&] { top = RowText(ReadPlanarScreen(), 3); }).Key(0x1B, 0x01);
  ASSERT_TRUE(Show(host));
  EXPECT_EQ(top, Padded("Zeile 56"));
}

// ---- Leaving

TEST_F(GraphicsListerTest, LeavingFreesTheLinesAndHidesThePointer) {
  MountText(NumberedLines(300));
  const auto heapBefore = platform::GetHeapStats();
  bool pointerShown = false;
  ScriptHost host;
  host.Wait(kPageMs).Then(1, [&] { pointerShown = platform::MousePointer().visible; });
  host.Key(0x1B, 0x01);
  ASSERT_TRUE(Show(host));
  EXPECT_TRUE(pointerShown);
  EXPECT_FALSE(platform::MousePointer().visible);
  EXPECT_EQ(support::ReadMapMask(), 0x0E);
  const auto heapAfter = platform::GetHeapStats();
  EXPECT_EQ(heapAfter.blocksInUse, heapBefore.blocksInUse);
  EXPECT_EQ(heapAfter.bytesInUse, heapBefore.bytesInUse);
  EXPECT_EQ(heapAfter.wrongSizeFrees, 0u);
}

TEST_F(GraphicsListerTest, MissingFileStopsWithIoError) {
  platform::MountMemory({});
  const support::Stop stop =
      support::CatchStop([] { listers::ShowTextFile("FEHLT.TXT", kFirstRow); });
  EXPECT_EQ(stop.exitCode, 2);
  EXPECT_NE(stop.output.find("Runtime error 2"), std::string::npos);
}

}  // namespace
