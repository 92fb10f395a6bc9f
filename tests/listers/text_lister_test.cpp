// The text-mode lister on a memory disk holding an "artikel.dat" made in code: the lines it
// stores, the pages and position figures it shows under scripted keys and mouse, the status bar's
// bytes in text memory, and the console and cursor it leaves behind.

#include "listers/text_lister.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "listers/text_lister_internal.h"
#include "listers/text_mode_font.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/mouse.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/machine_reset.h"
#include "platform/video/vga_attribute.h"
#include "support/machine_probes.h"
#include "support/script_host.h"
#include "support/test_machine.h"

namespace {

using platform::MouseButton;
using support::AttrAt;
using support::CharAt;
using support::DosText;
using support::RowText;
using support::RunWithHost;
using support::ScriptHost;
namespace scan = platform::scan;

constexpr std::uint8_t kMenuAttribute = 0x1E;
constexpr std::uint8_t kSwapped = 0xE1;

std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

struct CursorShape {
  std::uint8_t start, end;
  bool operator==(const CursorShape&) const = default;
};

CursorShape ReadCursorShape() {
  platform::Registers regs;
  regs.setAh(0x03);
  platform::Intr(0x10, regs);
  return {regs.ch(), regs.cl()};
}

bool BlinkingOn() {
  return platform::AttributeController().registers[platform::kAttrModeControl] & 0x08;
}

// "artikel.dat" with the article "Artikel" of `stored` stored lines: "Zeile 1" … and its end line.
std::vector<std::string> NumberedArticle(int stored) {
  std::vector<std::string> lines = {"Vorher", "*Ende*", "Artikel"};
  for (int i = 1; i < stored; ++i) lines.push_back("Zeile " + std::to_string(i));
  lines.push_back("*Ende*");
  lines.push_back("Danach");
  return lines;
}

class TextListerTest : public support::TestMachine {
 protected:
  // The scripts' steps come a few milliseconds apart, so the article is read at once.
  void SetUp() override { Restart(platform::MachineConfig{.pace = platform::Pace::Fast}); }

  void Restart(const platform::MachineConfig& config) {
    TestMachine::Restart(config);
    listers::textListerState = {};
  }

  void MountArticles(const std::vector<std::string>& lines, bool lastEnded = true) {
    platform::MountMemory({{"artikel.dat", DosText(lines, lastEnded)}});
  }

  // The screen as the menu's launch leaves it: mode 3, yellow on blue, cleared, the font loaded.
  static void PrepareScreen() {
    platform::TextMode(platform::kCo80);
    platform::TextColor(14);
    platform::TextBackground(1);
    platform::ClrScr();
    platform::Registers regs;
    regs.ax = 0x0500;
    platform::Intr(0x10, regs);
    regs = {};
    regs.ax = 0x0003;
    platform::Intr(0x10, regs);
    regs = {};
    regs.ax = 0x1110;
    regs.bx = 0x1000;
    regs.cx = 256;
    regs.pointer = const_cast<std::uint8_t*>(listers::TextModeFont.data());
    platform::Intr(0x10, regs);
  }

  // Runs the lister on article `name` with the script; true when it returned by itself.
  static bool Show(ScriptHost& host, const std::string& name = "Artikel") {
    PrepareScreen();
    return RunWithHost(host, [&] { listers::ShowArticle(name, platform::TextAttr()); });
  }
};

// ---- What LoadArticle stores

struct LoadCase {
  const char* label;
  std::vector<std::string> file;
  std::string article;
  std::vector<std::string> stored;
  bool lastEnded = true;
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.label; }

class LoadArticleTest : public TextListerTest, public ::testing::WithParamInterface<LoadCase> {};

// Walks the list both ways and returns the texts.
std::vector<std::string> StoredLines(const listers::ArticleView& view) {
  std::vector<std::string> texts;
  const listers::ArticleLine* before = nullptr;
  for (const listers::ArticleLine* line = view.head; line; line = line->next) {
    EXPECT_EQ(line->prev, before);
    texts.push_back(line->text.str());
    before = line;
  }
  EXPECT_EQ(std::int32_t(texts.size()), view.lineCount);
  return texts;
}

TEST_P(LoadArticleTest, StoresTheArticlesLines) {
  const LoadCase& c = GetParam();
  MountArticles(c.file, c.lastEnded);
  listers::ArticleView view;
  view.name = c.article;
  listers::LoadArticle(view);
  EXPECT_EQ(StoredLines(view), c.stored);
}

const std::string k250(250, 'x');
const std::string k300(300, 'y');

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadArticleTest,
    ::testing::Values(
        LoadCase{"PassesOtherArticles",
                 {"Erster", "eins", "*Ende*", "Zweiter", "a", "b", "*Ende*", "Dritter", "c"},
                 "Zweiter",
                 {"a", "b", ""}},
        LoadCase{"NameAsLastLineWithoutLineEnd", {"Vorwort", "Zweiter"}, "Zweiter", {}, false},
        LoadCase{"NameAsLastLine", {"Vorwort", "Zweiter"}, "Zweiter", {}},
        LoadCase{"MissingName", {"Erster", "eins", "*Ende*"}, "Fehlt", {}},
        LoadCase{"EmptyFile", {}, "Zweiter", {}},
        LoadCase{"NameMatchesExactly",
                 {" Zweiter", "x", "*Ende*", "zweiter", "y", "*Ende*", "Zweiter ", "w", "*Ende*",
                  "Zweiter", "z", "*Ende*"},
                 "Zweiter",
                 {"z", ""}},
        LoadCase{"NameThenEndLine", {"Zweiter", "*Ende*", "nicht"}, "Zweiter", {""}},
        LoadCase{"NoEndLine", {"Zweiter", "a", "b"}, "Zweiter", {"a", "b"}},
        LoadCase{"CtrlZEndsTheFile", {"Zweiter", "a", "\x1A", "b", "*Ende*"}, "Zweiter", {"a"}},
        LoadCase{"EndLineWithTrailingBlankIsText",
                 {"Zweiter", "*Ende* ", "a", "*Ende*"},
                 "Zweiter",
                 {"*Ende* ", "a", ""}},
        LoadCase{"EndLineWithTabIsText",
                 {"Zweiter", "*Ende*\t", "*Ende*"},
                 "Zweiter",
                 {"*Ende*        ", ""}},
        LoadCase{"TabsBecomeEightSpaces",
                 {"Zweiter", "\tA", "ab\tc\t", "*Ende*"},
                 "Zweiter",
                 {"        A", "ab        c        ", ""}},
        LoadCase{"BelBecomesSpace", {"Zweiter", "x\ay\a", "*Ende*"}, "Zweiter", {"x y ", ""}},
        LoadCase{"StoredWithAtMost200",
                 {"Zweiter", k250, "*Ende*"},
                 "Zweiter",
                 {std::string(200, 'x'), ""}},
        LoadCase{"ReadWithAtMost255RestSkipped",
                 {"Zweiter", k300, "*Ende*"},
                 "Zweiter",
                 {std::string(200, 'y'), ""}},
        LoadCase{"ManyTabsCutAt255",
                 {"Zweiter", std::string(40, '\t') + "Z", "*Ende*"},
                 "Zweiter",
                 {std::string(200, ' '), ""}}),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.label); });

// Reading stops without a message once the largest free block is 300 bytes or less.
TEST_F(TextListerTest, ReadingStopsAtThe300ByteReserve) {
  const std::uint32_t record = (listers::kArticleLineBytes + 7) / 8 * 8;
  struct Case {
    std::uint32_t freeBytes;
    std::int32_t stored;
  };
  for (Case c : {Case{296, 0}, Case{304, 1}, Case{record + 296, 1}, Case{record + 304, 2}}) {
    SCOPED_TRACE(c.freeBytes);
    Restart(platform::MachineConfig{});
    MountArticles(NumberedArticle(10));
    while (platform::MemAvail() > c.freeBytes) {
      platform::GetMem(std::min(platform::kMaxBlockBytes, platform::MemAvail() - c.freeBytes));
    }
    listers::ArticleView view;
    view.name = "Artikel";
    listers::LoadArticle(view);
    EXPECT_EQ(view.lineCount, c.stored);
  }
}

// ---- Pages, position figures and sideways scrolling

struct PageCase {
  const char* label;
  int stored;                      // lines stored for the article
  std::vector<std::uint8_t> keys;  // extended keys pressed
  std::string topRow;              // expected row 1 (padded)
  std::string position;            // expected columns 2–9 of row 25
  bool redrawn = true;             // false: a mark put on row 1 before the keys survives
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.label; }

class ArticlePageTest : public TextListerTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(ArticlePageTest, ShowsTheTopLineAndPosition) {
  const PageCase& c = GetParam();
  MountArticles(NumberedArticle(c.stored));
  std::string topRow, position;
  ScriptHost host;
  host.Wait(20).Then(1, [] { platform::MemWrite(0xB800, 0, '#'); });
  for (std::uint8_t key : c.keys) host.ExtendedKey(key);
  host.Then(30, [&] {
    topRow = RowText(1);
    position = RowText(25, 2, 8);
  });
  host.Esc();
  ASSERT_TRUE(Show(host));
  std::string expected = Padded(c.topRow);
  if (!c.redrawn) expected[0] = '#';
  EXPECT_EQ(topRow, expected);
  EXPECT_EQ(position, c.position);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArticlePageTest,
    ::testing::Values(
        PageCase{"OneLineNeverMoves",
                 1,
                 {scan::Home, scan::Up, scan::PgUp, scan::End, scan::Down, scan::PgDn},
                 "",
                 "   0 %  ",
                 false},
        PageCase{"TwentyFourLinesNeverMoveDown",
                 24,
                 {scan::Down, scan::PgDn, scan::End},
                 "Zeile 1",
                 "   0 %  ",
                 false},
        PageCase{"TwentyFiveLinesStart", 25, {}, "Zeile 1", "   0 %  ", false},
        PageCase{"TwentyFiveLinesDownOnce", 25, {scan::Down}, "Zeile 2", " 100 %  "},
        PageCase{"TwentyFiveLinesDownTwice", 25, {scan::Down, scan::Down}, "Zeile 2", " 100 %  "},
        PageCase{"ThirtyLinesPgDnToLastPage", 30, {scan::PgDn}, "Zeile 7", " 100 %  "},
        PageCase{"ThirtyLinesEnd", 30, {scan::End}, "Zeile 7", " 100 %  "},
        PageCase{"ThirtyLinesEndThenHome", 30, {scan::End, scan::Home}, "Zeile 1", "   0 %  "},
        PageCase{"ThirtyLinesUpFromLastPage", 30, {scan::PgDn, scan::Up}, "Zeile 6", "  83 %  "},
        PageCase{"FortyLinesDownTen", 40, std::vector<std::uint8_t>(10, scan::Down), "Zeile 11",
                 "  62 %  "},
        PageCase{"FortyLinesPgUpFromTen",
                 40,
                 {scan::Down, scan::Down, scan::Down, scan::Down, scan::Down, scan::Down,
                  scan::Down, scan::Down, scan::Down, scan::Down, scan::PgUp},
                 "Zeile 1",
                 "   0 %  "},
        PageCase{"PgUpAtTheTopRedrawsNothing", 40, {scan::PgUp}, "Zeile 1", "   0 %  ", false},
        PageCase{
            "UpAtTheTopRedrawsNothing", 40, {scan::Up, scan::Home}, "Zeile 1", "   0 %  ", false}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.label); });

TEST_F(TextListerTest, MissingArticleShowsABlankPage) {
  MountArticles({"Anderer", "Text", "*Ende*"});
  std::vector<std::string> rows;
  ScriptHost host;
  host.ExtendedKey(scan::Down).Then(30, [&] {
    for (int row = 1; row <= 24; ++row) rows.push_back(RowText(row));
  });
  host.Esc();
  ASSERT_TRUE(Show(host, "Fehlt"));
  EXPECT_EQ(rows, std::vector<std::string>(24, std::string(80, ' ')));
}

TEST_F(TextListerTest, ScrollsSidewaysBetweenColumnsOneAnd180) {
  std::string longLine;
  for (int i = 0; i < 200; ++i) longLine += char('A' + i % 26);
  MountArticles({"Artikel", longLine, "kurz", "*Ende*"});
  struct Seen {
    std::string row1, row2;
  };
  Seen afterFive, atLimit, backAtOne;
  auto capture = [](Seen& seen) {
    return [&seen] {
      seen.row1 = RowText(1);
      seen.row2 = RowText(2);
    };
  };
  ScriptHost host;
  host.ExtendedKey(scan::Right, 5).Then(30, capture(afterFive));
  host.ExtendedKey(scan::Right, 200, 2).Then(30, capture(atLimit));
  host.ExtendedKey(scan::Left, 200, 2).Then(30, capture(backAtOne));
  host.Esc();
  ASSERT_TRUE(Show(host));
  EXPECT_EQ(afterFive.row1, Padded(longLine.substr(5, 79)));
  EXPECT_EQ(afterFive.row2, Padded(""));
  EXPECT_EQ(atLimit.row1, Padded(longLine.substr(179)));
  EXPECT_EQ(backAtOne.row1, Padded(longLine.substr(0, 79)));
  EXPECT_EQ(backAtOne.row2, Padded("kurz"));
}

TEST_F(TextListerTest, TabAndBelShowAsBlanks) {
  MountArticles({"Artikel",
                 "\tEinger\a"
                 "ckt",
                 "*Ende*"});
  std::string row1;
  ScriptHost host;
  host.Then(30, [&] { row1 = RowText(1); }).Esc();
  ASSERT_TRUE(Show(host));
  EXPECT_EQ(row1, Padded("        Einger ckt"));
}

TEST_F(TextListerTest, OrdinaryKeysDoNothingEscLeaves) {
  MountArticles(NumberedArticle(30));
  std::string row1, position;
  ScriptHost host;
  host.Wait(20).Then(1, [] { platform::MemWrite(0xB800, 0, '#'); });
  // 'H' and 'P' carry the codes of Up and Down, but as ordinary keys they do nothing.
  host.Key('a', 0x1E).Key('5', 0x06).Key(0x0D, scan::Enter).Key('H', 0x23).Key('P', 0x19);
  host.Then(30, [&] {
    row1 = RowText(1);
    position = RowText(25, 2, 8);
  });
  host.Esc();
  ASSERT_TRUE(Show(host));
  EXPECT_EQ(row1, "#" + Padded("Zeile 1").substr(1));
  EXPECT_EQ(position, "   0 %  ");
}

// ---- The mouse

struct MouseCase {
  const char* label;
  int startEnd;           // 1: press End first
  int y;                  // pointer y in the driver's text-mode units
  std::uint16_t buttons;  // held for 300 ms
  std::string topRow;
  std::string position;
};

void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.label; }

class ArticleMouseTest : public TextListerTest, public ::testing::WithParamInterface<MouseCase> {};

TEST_P(ArticleMouseTest, HeldButtonScrollsByRow) {
  const MouseCase& c = GetParam();
  MountArticles(NumberedArticle(40));
  std::string topRow, position, barEnd;
  ScriptHost host;
  if (c.startEnd) host.ExtendedKey(scan::End);
  host.MoveMouse(100, c.y);
  if (c.buttons & 1) host.Button(MouseButton::Left, true);
  if (c.buttons & 2) host.Button(MouseButton::Right, true);
  host.Wait(300).Then(1, [&] {
    topRow = RowText(1);
    position = RowText(25, 2, 8);
    barEnd = RowText(25, 70, 10);
  });
  host.Button(MouseButton::Left, false).Button(MouseButton::Right, false).Esc();
  ASSERT_TRUE(Show(host));
  EXPECT_EQ(topRow, Padded(c.topRow));
  EXPECT_EQ(position, c.position);
  EXPECT_EQ(barEnd, "ESC - Ende");  // still running while the buttons were held
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArticleMouseTest,
    ::testing::Values(
        MouseCase{"LeftOnRow20ScrollsToTheLastPage", 0, 19 * 8, 1, "Zeile 17", " 100 %  "},
        MouseCase{"LeftOnRow16ScrollsDown", 0, 15 * 8, 1, "Zeile 17", " 100 %  "},
        MouseCase{"LeftOnRow12DoesNothing", 0, 11 * 8, 1, "Zeile 1", "   0 %  "},
        MouseCase{"LeftOnRow10DoesNothing", 0, 9 * 8 + 7, 1, "Zeile 1", "   0 %  "},
        MouseCase{"LeftOnRow15DoesNothing", 1, 14 * 8, 1, "Zeile 17", " 100 %  "},
        MouseCase{"LeftOnRow9ScrollsUp", 1, 8 * 8, 1, "Zeile 1", "   0 %  "},
        MouseCase{"BothButtonsOnRow12DoNotLeave", 0, 11 * 8, 3, "Zeile 1", "   0 %  "},
        MouseCase{"BothButtonsOnRow20ScrollDown", 0, 19 * 8, 3, "Zeile 17", " 100 %  "}),
    [](const ::testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.label); });

TEST_F(TextListerTest, RightButtonAloneLeaves) {
  MountArticles(NumberedArticle(40));
  ScriptHost host;
  host.MoveMouse(100, 19 * 8).Button(MouseButton::Right, true).Wait(50);
  host.Button(MouseButton::Right, false);
  EXPECT_TRUE(Show(host));
}

TEST_F(TextListerTest, WithoutMouseDriverTheKeyboardWorks) {
  Restart(platform::MachineConfig{.mousePresent = false, .pace = platform::Pace::Fast});
  MountArticles(NumberedArticle(30));
  std::string row1;
  ScriptHost host;
  host.ExtendedKey(scan::Down, 2).Then(30, [&] { row1 = RowText(1); }).Esc();
  ASSERT_TRUE(Show(host));
  EXPECT_EQ(row1, Padded("Zeile 3"));
  EXPECT_FALSE(listers::textListerState.mousePresent);
  EXPECT_EQ(listers::textListerState.mouseButtons, 0);
}

// ---- The status bar, the console and the cursor

TEST_F(TextListerTest, StatusBarBytesInTextMemory) {
  MountArticles(NumberedArticle(30));
  std::vector<std::uint8_t> chars, attrs;
  bool blinkingWhileShown = true;
  ScriptHost host;
  host.Then(30, [&] {
    for (int column = 1; column <= 80; ++column) {
      chars.push_back(CharAt(column, 25));
      attrs.push_back(AttrAt(column, 25));
    }
    blinkingWhileShown = BlinkingOn();
  });
  host.Esc();
  ASSERT_TRUE(Show(host));
  std::string fields(80, '\xDB');
  fields.replace(1, 8, "   0 %  ");
  fields.replace(26, 27, listers::kArticleBanner);
  fields.replace(69, 10, "ESC - Ende");
  ASSERT_EQ(chars.size(), 80u);
  for (int column = 1; column <= 80; ++column) {
    SCOPED_TRACE(column);
    const bool text = (column >= 2 && column <= 9) || (column >= 27 && column <= 53) ||
                      (column >= 70 && column <= 79);
    EXPECT_EQ(chars[column - 1], std::uint8_t(fields[column - 1]));
    EXPECT_EQ(attrs[column - 1], text ? kSwapped : kMenuAttribute);
  }
  EXPECT_FALSE(blinkingWhileShown);
}

TEST_F(TextListerTest, ArticleRowsInTheCallersAttribute) {
  MountArticles(NumberedArticle(30));
  std::vector<std::uint8_t> attrs;
  ScriptHost host;
  host.Then(30, [&] {
    for (int row = 1; row <= 24; ++row) {
      for (int column = 1; column <= 80; ++column) attrs.push_back(AttrAt(column, row));
    }
  });
  host.Esc();
  ASSERT_TRUE(Show(host));
  EXPECT_EQ(attrs, std::vector<std::uint8_t>(24 * 80, kMenuAttribute));
}

TEST_F(TextListerTest, LeavingRestoresConsoleCursorAndHeap) {
  MountArticles(NumberedArticle(30));
  PrepareScreen();
  const CursorShape before = ReadCursorShape();
  const auto heapBefore = platform::GetHeapStats();
  CursorShape during{};
  ScriptHost host;
  host.Then(30, [&] { during = ReadCursorShape(); }).Esc();
  ASSERT_TRUE(RunWithHost(host, [] { listers::ShowArticle("Artikel", kMenuAttribute); }));
  EXPECT_EQ(during.start, 0x20);
  EXPECT_EQ(during.end, before.end);
  EXPECT_EQ(ReadCursorShape(), before);
  EXPECT_TRUE(BlinkingOn());
  EXPECT_EQ(platform::TextAttr(), kMenuAttribute);
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(RowText(row), std::string(80, ' '));
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(AttrAt(column, row), kMenuAttribute);
  }
  EXPECT_FALSE(platform::MousePointer().visible);
  EXPECT_FALSE(listers::textListerState.cursorHidden);
  const auto heapAfter = platform::GetHeapStats();
  EXPECT_EQ(heapAfter.blocksInUse, heapBefore.blocksInUse);
  EXPECT_EQ(heapAfter.bytesInUse, heapBefore.bytesInUse);
}

TEST_F(TextListerTest, SecondHideKeepsTheSavedShape) {
  PrepareScreen();
  const CursorShape before = ReadCursorShape();
  listers::HideTextCursor();
  listers::HideTextCursor();
  listers::RestoreTextCursor();
  listers::RestoreTextCursor();
  EXPECT_EQ(ReadCursorShape(), before);
}

TEST_F(TextListerTest, CtrlBreakStaysOffAfterTheLister) {
  MountArticles(NumberedArticle(3));
  ScriptHost host;
  host.Esc();
  ASSERT_TRUE(Show(host));
  EXPECT_FALSE(platform::CheckBreak());
  platform::PressCtrlBreak();
  bool stopped = false;
  try {
    platform::Write("x");
    (void)platform::KeyPressed();
  } catch (const platform::ProgramStop&) {
    stopped = true;
  }
  EXPECT_FALSE(stopped);
}

TEST_F(TextListerTest, MissingArticleFileStopsWithIoError) {
  platform::MountMemory({});
  PrepareScreen();
  const support::Stop stop =
      support::CatchStop([] { listers::ShowArticle("Artikel", kMenuAttribute); });
  EXPECT_EQ(stop.exitCode, 2);
  EXPECT_NE(stop.output.find("Runtime error 2"), std::string::npos);
}

}  // namespace
