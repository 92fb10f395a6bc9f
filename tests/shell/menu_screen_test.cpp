// The menu screen and its input loop, driven pass by pass on a memory disk holding a menu built
// in code and a background picture with six button faces. Screens are checked at their colour
// numbers: the grey list area, the centred titles, the exclusive-or bar, the button outlines.

#include "shell/menu_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/host_link.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/ports.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/screen_text.h"
#include "platform/video/video.h"
#include "support/menu_machine.h"
#include "support/mod_fixture.h"

namespace {

using namespace support;
using shell::shellState;

TEST_F(MenuTest, ScreenShowsListAreaTitlesAndBar) {
  std::vector<MenuLine> lines = Entries(5);
  lines[1].kind = 'n';
  lines[2].title = "   Mit Einzug";
  lines[3].kind = 'Z';
  Start(lines);
  EXPECT_EQ(platform::CurrentDisplay(), platform::DisplayKind::Planar640x480);
  // The grey area from (3, 210) to (636, 476), the picture around it.
  EXPECT_EQ(GetPixel(3, 210), kGrey);
  EXPECT_EQ(GetPixel(636, 476), kGrey);
  EXPECT_EQ(GetPixel(2, 300), 0);
  EXPECT_EQ(GetPixel(637, 300), 0);
  EXPECT_EQ(GetPixel(300, 209), 0);
  EXPECT_EQ(GetPixel(300, 477), 0);
  EXPECT_EQ(GetPixel(30, 195), 15);  // a button face of the picture
  // The bar takes the colour of the last title drawn (12): grey shows 11, titles 0.
  ExpectRow(0, 0, kTitle);
  for (int row = 1; row < 5; ++row) ExpectRow(row, row);
  for (int row = 5; row < 17; ++row) ExpectRow(row, -1);
}

TEST_F(MenuTest, BarOverPlainLineTitlesUsesColour1) {
  Start(Entries(3, 'n'));
  ExpectRow(0, 0, kPlain);
  ExpectRow(1, 1);
}

TEST_F(MenuTest, EmptyCatalogueShowsGreyListAndWhiteBar) {
  Start({});
  ExpectRow(0, -1, 15);
  platform::PushKey(13, platform::scan::Enter);
  EXPECT_FALSE(Passes(1).stopped);
  EXPECT_FALSE(Click(300, 230).stopped);
  EXPECT_FALSE(Click(100, 190).stopped);  // scroll up
  EXPECT_FALSE(Click(400, 190).stopped);  // scroll down
  ExpectRow(0, -1, 15);
  EXPECT_EQ(shellState.topIndex, 0);
}

struct ScrollCase {
  const char* name;
  int entries;
  int downClicks;
  int expectedTop;
};

class ScrollButtons : public MenuTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(ScrollButtons, StopWhenTheLastEntryIsOnRow16) {
  const ScrollCase& c = GetParam();
  Start(Entries(c.entries));
  for (int i = 0; i < c.downClicks; ++i) EXPECT_FALSE(Click(400, 190).stopped);
  EXPECT_EQ(shellState.topIndex, c.expectedTop);
  ExpectRow(0, c.expectedTop, kTitle);
  ExpectRow(16, c.expectedTop + 16);
}

INSTANTIATE_TEST_SUITE_P(Limits, ScrollButtons,
                         ::testing::Values(ScrollCase{"Seventeen", 17, 2, 0},
                                           ScrollCase{"EighteenOnce", 18, 1, 1},
                                           ScrollCase{"EighteenTwice", 18, 2, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The titles shown are the screen's text for its readers (copy, the page's text layer); a scroll
// gives the new page's titles only.
TEST_F(MenuTest, ScreenTextIsTheTitlesShown) {
  std::vector<MenuLine> lines = Entries(18);
  lines[0].title =
      "Gr\x81\xE1"
      "e";
  Start(lines);
  std::string expected = "Grüße\n";
  for (int i = 1; i < 17; ++i) expected += "Eintrag " + std::to_string(i) + "\n";
  EXPECT_EQ(platform::ScreenTextUtf8(), expected);
  EXPECT_FALSE(Click(400, 190).stopped);  // scroll down
  EXPECT_EQ(platform::ScreenTextUtf8(), expected.substr(expected.find('\n') + 1) + "Eintrag 17\n");
}

TEST_F(MenuTest, ScrollUpAtTopDoesNothingAndKeepsTheBar) {
  Start(Entries(20));
  EXPECT_FALSE(Click(100, 190).stopped);
  EXPECT_EQ(shellState.topIndex, 0);
  ExpectRow(0, 0, kTitle);
  EXPECT_FALSE(Click(400, 190).stopped);
  EXPECT_FALSE(Click(100, 190).stopped);
  EXPECT_EQ(shellState.topIndex, 0);
  ExpectRow(0, 0, kTitle);
}

TEST_F(MenuTest, HeldButtonRepeatsEveryPass) {
  Start(Entries(30));
  EXPECT_FALSE(Click(400, 190, 20).stopped);
  EXPECT_EQ(shellState.topIndex, 13);
  ExpectRow(16, 29);
}

TEST_F(MenuTest, BothButtonsDoNothingButTheKeyboardWorks) {
  Start(Entries(30));
  platform::MouseMoveTo(400, 190);
  platform::MouseSetButton(platform::MouseButton::Left, true);
  platform::MouseSetButton(platform::MouseButton::Right, true);
  platform::PushKey('P', 0x19);
  EXPECT_FALSE(Passes(3).stopped);
  EXPECT_EQ(shellState.topIndex, 0);
  EXPECT_EQ(shellState.highlightRow, 1);
}

TEST_F(MenuTest, ClicksBetweenTheButtonsDoNothing) {
  Start(Entries(30));
  for (int x : {0, 66, 69, 485, 488, 584, 587, 611, 614, 637, 639}) {
    EXPECT_FALSE(Click(x, 190).stopped) << x;
  }
  EXPECT_EQ(shellState.topIndex, 0);
  ExpectRow(0, 0, kTitle);
}

struct ChoiceCase {
  const char* name;
  int x, y;
  int chosen;  // -1: nothing
};

class ListClicks : public MenuTest, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(ListClicks, MapToRowsOn16Bits) {
  const ChoiceCase& c = GetParam();
  Start(PictureEntries(30));
  Stop stop = Click(c.x, c.y);
  if (c.chosen < 0) {
    EXPECT_FALSE(stop.stopped);
    ExpectRow(0, 0, kTitle);
  } else {
    EXPECT_EQ(stop.exitCode, 1);
    EXPECT_EQ(stop.output, "Lesefehler in Datei: F" + std::to_string(c.chosen) + ".TXT\n");
  }
  EXPECT_EQ(shellState.highlightRow, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ListClicks,
    ::testing::Values(ChoiceCase{"AboveFirstRow", 300, 206, -1},
                      ChoiceCase{"JustAbove", 300, 219, -1}, ChoiceCase{"Row0", 300, 220, 0},
                      ChoiceCase{"Row1", 300, 235, 1}, ChoiceCase{"Row16", 300, 474, 16},
                      ChoiceCase{"Row17Below", 300, 475, 17}, ChoiceCase{"Row17Last", 300, 479, 17},
                      ChoiceCase{"LeftEdge", 40, 300, 5}, ChoiceCase{"RightEdge", 600, 300, 5},
                      ChoiceCase{"LeftOutside", 39, 300, -1},
                      ChoiceCase{"RightOutside", 601, 300, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, ClickBelowTheListOnAShortPageChoosesNothing) {
  Start(PictureEntries(17));
  EXPECT_FALSE(Click(300, 477).stopped);
}

TEST_F(MenuTest, KeysMoveTheBarAndScrollAtRow16) {
  Start(Entries(20));
  for (int i = 0; i < 16; ++i) ExtendedKey(platform::scan::Down);
  EXPECT_EQ(shellState.highlightRow, 16);
  EXPECT_EQ(shellState.topIndex, 0);
  ExtendedKey(platform::scan::PgDn);
  ExtendedKey(platform::scan::Down);
  ExtendedKey(platform::scan::Down);
  ExtendedKey(platform::scan::Down);  // the last entry is on row 16 already
  EXPECT_EQ(shellState.topIndex, 3);
  ExpectRow(16, 19, kTitle);
  ExpectRow(15, 18);
  ExtendedKey(platform::scan::Up);
  EXPECT_EQ(shellState.highlightRow, 15);
  ExpectRow(15, 18, kTitle);
  ExpectRow(16, 19);
}

TEST_F(MenuTest, TypedLettersActLikeTheArrowKeys) {
  Start(Entries(20));
  for (char c : {'P', 'Q', 'P', 'H', 'I'}) {
    platform::PushKey(std::uint8_t(c), 0);
    EXPECT_FALSE(Passes(1).stopped);
  }
  EXPECT_EQ(shellState.highlightRow, 1);
  ExpectRow(1, 1, kTitle);
  ExpectRow(0, 0);
  platform::PushKey('p', 0);
  EXPECT_FALSE(Passes(1).stopped);
  EXPECT_EQ(shellState.highlightRow, 1);
}

TEST_F(MenuTest, UpAtTheTopScrollsBack) {
  Start(Entries(20));
  EXPECT_FALSE(Click(400, 190).stopped);
  ExtendedKey(platform::scan::PgUp);
  EXPECT_EQ(shellState.topIndex, 0);
  EXPECT_EQ(shellState.highlightRow, 0);
  ExtendedKey(platform::scan::Up);
  EXPECT_EQ(shellState.topIndex, 0);
  ExpectRow(0, 0, kTitle);
}

TEST_F(MenuTest, BarReachesEmptyRowsAndEnterThereDoesNothing) {
  Start(PictureEntries(3));
  for (int i = 0; i < 16; ++i) ExtendedKey(platform::scan::Down);
  ExtendedKey(platform::scan::Down);
  EXPECT_EQ(shellState.highlightRow, 16);
  ExpectRow(16, -1, kTitle);
  platform::PushKey(13, platform::scan::Enter);
  EXPECT_FALSE(Passes(1).stopped);
  ExpectRow(16, -1, kTitle);
  ExpectRow(2, 2);
}

TEST_F(MenuTest, EnterChoosesTheEntryUnderTheBar) {
  Start(PictureEntries(30));
  EXPECT_FALSE(Click(400, 190).stopped);
  ExtendedKey(platform::scan::Down);
  ExtendedKey(platform::scan::Down);
  platform::PushKey(13, platform::scan::Enter);
  Stop stop = Passes(1);
  EXPECT_EQ(stop.exitCode, 1);
  EXPECT_EQ(stop.output, "Lesefehler in Datei: F3.TXT\n");
}

TEST_F(MenuTest, PlainLineRedrawsTheListAndKeepsPageAndRow) {
  Start(Entries(20, 'n'));
  EXPECT_FALSE(Click(400, 190).stopped);
  ExtendedKey(platform::scan::Down);
  platform::PushKey(13, platform::scan::Enter);
  EXPECT_FALSE(Passes(1).stopped);
  EXPECT_EQ(shellState.topIndex, 1);
  EXPECT_EQ(shellState.highlightRow, 1);
  ExpectRow(1, 2, kPlain);
  ExpectRow(0, 1);
}

TEST_F(MenuTest, UnknownKindLaunchesNothingAndKeepsTheBar) {
  std::vector<MenuLine> lines = Entries(3);
  lines[0].kind = 'A';
  Start(lines);
  platform::PushKey(13, platform::scan::Enter);
  EXPECT_FALSE(Passes(1).stopped);
  EXPECT_FALSE(Click(300, 222).stopped);
  ExpectRow(0, 0, kTitle);
}

TEST_F(MenuTest, ExitButtonEndsWithCode0InTextModeAndReleasesTheCatalogue) {
  platform::HeapStats before = platform::GetHeapStats();
  Start(Entries(20));
  Stop stop = Click(30, 190);
  EXPECT_TRUE(stop.stopped);
  EXPECT_EQ(stop.exitCode, 0);
  EXPECT_EQ(platform::CurrentDisplay(), platform::DisplayKind::Text80x25);
  EXPECT_EQ(shell::catalogue.head, nullptr);
  platform::HeapStats after = platform::GetHeapStats();
  EXPECT_EQ(after.blocksInUse, before.blocksInUse);
  EXPECT_EQ(after.wrongSizeFrees, 0u);
  EXPECT_EQ(after.unknownFrees, 0u);
}

TEST_F(MenuTest, QuitEntryEndsWithCode0) {
  std::vector<MenuLine> lines = Entries(3);
  lines[2] = {'x', "", "Ende"};
  Start(lines);
  Stop stop = Click(300, 250);
  EXPECT_EQ(stop.exitCode, 0);
  EXPECT_EQ(platform::CurrentDisplay(), platform::DisplayKind::Text80x25);
}

TEST_F(MenuTest, MissingMenuFileIsRuntimeError2) {
  platform::MountMemory({{"bestmenu.pcx", BackgroundFile()}});
  Stop stop = CatchStop(shell::StartShell);
  EXPECT_EQ(stop.exitCode, 2);
  EXPECT_NE(stop.output.find("Runtime error 2"), std::string::npos);
  EXPECT_EQ(platform::CurrentDisplay(), platform::DisplayKind::Text80x25);
}

TEST_F(MenuTest, GraphicsStartFailureStopsWithCode1) {
  platform::MachineConfig config;
  config.adapter = platform::Adapter::Ega;
  Restart(config);
  Mount(Entries(3));
  Stop stop = CatchStop(shell::StartShell);
  EXPECT_EQ(stop.exitCode, 1);
  EXPECT_EQ(stop.output,
            "Graphics error: " + platform::GraphErrorMsg(platform::kGrNotDetected) + "\n");
}

TEST_F(MenuTest, MissingBackgroundStopsWithItsMessage) {
  platform::MountMemory({{"menu.dat", fixtures::MenuFile(Entries(3))}});
  Stop stop = CatchStop(shell::StartShell);
  EXPECT_EQ(stop.exitCode, 1);
  EXPECT_EQ(stop.output, "Lesefehler in Datei: bestmenu.pcx\n");
}

// Records, at every poll, the colours of a few pixels of the frame shown.
class OutlineWatcher : public GuardedHost {
 public:
  platform::Ticks Watch(platform::Ticks now) override {
    platform::Frame frame;
    platform::RenderFrame(frame);
    if (frame.width == 640) frames.push_back(std::move(frame));
    return now + platform::MsToTicks(10);
  }
  std::vector<platform::Frame> frames;
};

constexpr std::uint32_t kRgbGrey = 0xAAAAAA, kRgbCyan = 0x00AAAA;

std::uint32_t At(const platform::Frame& frame, int x, int y) {
  return frame.pixels[y * 640 + x] & 0xFFFFFF;
}

TEST_F(MenuTest, MusicOffShowsThePressedThenTheReleasedOutline) {
  Start(Entries(3));
  OutlineWatcher watcher;
  platform::MouseMoveTo(500, 190);
  platform::MouseSetButton(platform::MouseButton::Left, true);
  Stop stop = WatchedPasses(watcher, 1);
  platform::MouseSetButton(platform::MouseButton::Left, false);
  ASSERT_FALSE(stop.stopped);
  // Outline (488, 184)–(582, 206): while pressed, the top and left edges take the colour just
  // outside the bottom-right corner (cyan), the bottom and right edges light grey.
  int pressedFrames = 0;
  for (const platform::Frame& f : watcher.frames) {
    if (At(f, 583, 190) != kRgbGrey) continue;
    ++pressedFrames;
    for (int x = 488; x <= 582; ++x) EXPECT_EQ(At(f, x, 184), kRgbCyan) << x;
    for (int x = 487; x <= 583; ++x) EXPECT_EQ(At(f, x, 183), kRgbCyan) << x;
    for (int y = 184; y <= 206; ++y) EXPECT_EQ(At(f, 488, y), kRgbCyan) << y;
    for (int y = 184; y <= 207; ++y) EXPECT_EQ(At(f, 487, y), kRgbCyan) << y;
    for (int x = 487; x <= 583; ++x) EXPECT_EQ(At(f, x, 208), kRgbGrey) << x;
    for (int x = 489; x <= 583; ++x) EXPECT_EQ(At(f, x, 207), kRgbGrey) << x;
    for (int y = 185; y <= 206; ++y) EXPECT_EQ(At(f, 582, y), kRgbGrey) << y;
  }
  EXPECT_GT(pressedFrames, 0);
  // Released: top and left in the colour sampled outside the top-left corner (dark grey),
  // bottom and right black.
  for (int x = 487; x <= 583; ++x) {
    EXPECT_EQ(GetPixel(x, 183), 8) << x;
    EXPECT_EQ(GetPixel(x, 208), 0) << x;
  }
  for (int x = 488; x <= 582; ++x) {
    EXPECT_EQ(GetPixel(x, 184), 8) << x;
    EXPECT_EQ(GetPixel(x, 207), 0) << x;
  }
  for (int y = 185; y <= 206; ++y) {
    EXPECT_EQ(GetPixel(488, y), 8) << y;
    EXPECT_EQ(GetPixel(582, y), 0) << y;
    EXPECT_EQ(GetPixel(583, y), 0) << y;
  }
  EXPECT_EQ(GetPixel(583, 207), 0);
  EXPECT_EQ(GetPixel(487, 207), 8);
  EXPECT_EQ(GetPixel(500, 195), 15);  // the face itself is untouched
  // The drawing colour is back: the bar is removed and drawn exactly.
  ExtendedKey(platform::scan::Down);
  ExpectRow(0, 0);
  ExpectRow(1, 1, kTitle);
}

TEST_F(MenuTest, MusicButtonsWithoutACardChangeNothing) {
  platform::MachineConfig config;
  config.soundCardPresent = false;
  Restart(config);
  Start(Entries(3));
  EXPECT_FALSE(Click(600, 190).stopped);
  EXPECT_FALSE(Click(620, 190).stopped);
  EXPECT_EQ(GetPixel(609, 200), 0);  // the released outline of music 1
  EXPECT_EQ(GetPixel(635, 200), 0);  // and of music 2
  ExpectRow(0, 0, kTitle);
}

TEST_F(MenuTest, MusicButtonsStartAndStopThePiecesAndTheExitStopsThem) {
  std::vector<std::uint8_t> module = fixtures::BuildMod(fixtures::ExampleModule());
  Start(Entries(3), {{"mod1.mod", module}, {"mod2.mod", module}});
  auto playing = [] { return platform::GetIntVec(8) != platform::BiosClockTick; };
  EXPECT_FALSE(Click(600, 190).stopped);  // music 1
  EXPECT_TRUE(playing());
  EXPECT_FALSE(Click(500, 190).stopped);  // music off
  EXPECT_FALSE(playing());
  EXPECT_FALSE(Click(620, 190).stopped);  // music 2
  EXPECT_TRUE(playing());
  Stop stop = Click(30, 190);
  EXPECT_EQ(stop.exitCode, 0);
  EXPECT_FALSE(playing());
}

TEST_F(MenuTest, ErrorStopEndsTheMusicFirst) {
  std::vector<std::uint8_t> module = fixtures::BuildMod(fixtures::ExampleModule());
  Start(PictureEntries(3), {{"mod1.mod", module}});
  EXPECT_FALSE(Click(600, 190).stopped);
  ASSERT_NE(platform::GetIntVec(8), platform::BiosClockTick);
  Stop stop = Click(300, 222);  // a picture that is missing
  EXPECT_EQ(stop.exitCode, 1);
  EXPECT_EQ(platform::GetIntVec(8), platform::BiosClockTick);
}

TEST_F(MenuTest, ScrollOutlineCoversTheRedraw) {
  Start(Entries(20));
  EXPECT_FALSE(Click(400, 190).stopped);
  EXPECT_EQ(GetPixel(483, 200), 0);
  EXPECT_EQ(GetPixel(278, 200), 8);
  ExpectRow(0, 1, kTitle);
}

// One pass traced: M a mouse read, W a completed blank wait (a status read with bit 0 set after
// one with it clear), H and S the pointer hidden and shown, D a run of drawing (the library's
// map mask writes). The mouse driver is a stand-in that holds the left button at one place.
struct PassTrace {
  std::string events;
  bool lastBlank = true;
  std::uint16_t buttons = 0, x = 0, y = 0;
  std::uint8_t (*status)(std::uint16_t) = nullptr;
  void (*sequencer)(std::uint16_t, std::uint8_t) = nullptr;
};
PassTrace trace;

std::uint8_t TracedStatus(std::uint16_t port) {
  std::uint8_t value = trace.status(port);
  bool blank = value & 1;
  if (blank && !trace.lastBlank) trace.events += 'W';
  trace.lastBlank = blank;
  return value;
}

void TracedSequencer(std::uint16_t port, std::uint8_t value) {
  if (trace.events.empty() || trace.events.back() != 'D') trace.events += 'D';
  trace.sequencer(port, value);
}

void TracedMouse(platform::Registers& regs) {
  switch (regs.ax) {
    case 1:
      trace.events += 'S';
      break;
    case 2:
      trace.events += 'H';
      break;
    case 3:
      trace.events += 'M';
      regs.bx = trace.buttons;
      regs.cx = trace.x;
      regs.dx = trace.y;
      break;
    default:
      break;
  }
}

void StartTrace(std::uint16_t buttons, std::uint16_t x, std::uint16_t y) {
  trace = PassTrace{};
  trace.buttons = buttons;
  trace.x = x;
  trace.y = y;
  trace.status = platform::PortReader(0x3DA);
  trace.sequencer = platform::PortWriter(0x3C4);
  platform::ClaimPorts(0x3DA, 0x3DA, {TracedStatus, platform::PortWriter(0x3DA)});
  platform::ClaimPorts(0x3C4, 0x3C4, {platform::PortReader(0x3C4), TracedSequencer});
  platform::RegisterSoftwareInterrupt(0x33, TracedMouse);
}

struct TraceCase {
  const char* name;
  std::uint16_t x, y;
  std::uint8_t key;  // typed character, 0 for none
  const char* events;
};

class PassTraces : public MenuTest, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(PassTraces, BlankWaitsAndThePointerAroundTheDrawing) {
  const TraceCase& c = GetParam();
  platform::MachineConfig config;
  config.soundCardPresent = false;
  Restart(config);
  std::vector<MenuLine> lines = Entries(30);
  lines[2].kind = 'n';
  Start(lines);
  if (c.key != 0) platform::PushKey(c.key, 0);
  StartTrace(c.key != 0 ? 0 : 1, c.x, c.y);
  Passes(1);
  EXPECT_EQ(trace.events, c.events);
}

INSTANTIATE_TEST_SUITE_P(Buttons, PassTraces,
                         ::testing::Values(TraceCase{"Exit", 30, 190, 0, "MWHDWDS"},
                                           TraceCase{"ScrollUpAtTheTop", 100, 190, 0, "MWHDS"},
                                           TraceCase{"ScrollDown", 400, 190, 0, "MWHDSHDS"},
                                           TraceCase{"MusicOff", 530, 190, 0, "MWHDWDS"},
                                           TraceCase{"Music1", 598, 190, 0, "MWHDWDS"},
                                           TraceCase{"Music2", 625, 190, 0, "MHDS"},
                                           TraceCase{"PlainLineTitle", 300, 250, 0, "MDHDS"},
                                           TraceCase{"KeyDown", 0, 0, 'P', "MHDSHHDSS"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
