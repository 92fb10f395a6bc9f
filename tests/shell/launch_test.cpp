// Launching entries from the menu, pass by pass: each kind's viewer gets the screen it expects and
// its keys, and the menu comes back in 640×480 graphics on the same page with the bar on the same
// row. A watcher on the host link records what the screen showed while the viewer ran.

#include "shell/launch.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "listers/text_mode_font.h"
#include "platform/pc/host_link.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/machine.h"
#include "platform/runtime/crt.h"
#include "platform/video/vga_memory.h"
#include "platform/video/video.h"
#include "support/menu_machine.h"
#include "support/mod_fixture.h"

namespace {

using namespace support;
using fixtures::Bytes;
using shell::shellState;

struct Key {
  std::uint8_t character, scanCode;
};

class ViewerWatcher : public GuardedHost {
 public:
  platform::Ticks Watch(platform::Ticks now) override {
    platform::DisplayKind display = platform::CurrentDisplay();
    displays.insert(display);
    if (display == platform::DisplayKind::Text80x25) {
      const platform::VgaMemoryState& memory = platform::VgaMemory();
      fontLoaded = true;
      for (int c : {int('A'), int('g'), 0x84}) {
        for (int row = 0; row < 16; ++row) {
          if (memory.font[c * platform::kFontGlyphBytes + row] !=
              listers::TextModeFont[c * 16 + row]) {
            fontLoaded = false;
          }
        }
      }
      firstCellAttribute = memory.text[1];
    }
    return now + 50;
  }
  std::set<platform::DisplayKind> displays;
  bool fontLoaded = false;
  std::uint8_t firstCellAttribute = 0;
};

Bytes Picture256() {
  return fixtures::MakePcxFile(fixtures::Linear256Picture(
      320, 200, [](int x, int y) { return std::uint8_t(x ^ y); }, std::nullopt));
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

struct LaunchCase {
  const char* name;
  MenuLine entry;
  std::map<std::string, Bytes> files;
  std::vector<Key> keys;
  platform::DisplayKind viewerDisplay;
};

const Key kEsc{27, platform::scan::Esc};

const LaunchCase kLaunchCases[] = {
    {"FullScreenPicture",
     {'p', "BILD", "Bild"},
     {{"BILD.PCX", Picture256()}},
     {{'x', 0x2D}},
     platform::DisplayKind::Linear320x200},
    {"PcxViewer",
     {'q', "BILD.PCX", "Bild"},
     {{"BILD.PCX", Picture256()}},
     {{'x', 0x2D}},
     platform::DisplayKind::Linear320x200},
    {"IlbmViewer",
     {'l', "BILD.LBM", "Bild"},
     {{"BILD.LBM", Bytes(1000, 0)}},
     {{'x', 0x2D}},
     platform::DisplayKind::Linear320x200},
    {"TextLister",
     {'a', "ART1", "Artikel"},
     {{"artikel.dat", Text("ART0\r\nNein\r\n*Ende*\r\nART1\r\nHallo Welt\r\n*Ende*\r\n")}},
     {kEsc},
     platform::DisplayKind::Text80x25},
    {"GraphicsLister",
     {'g', "TEXT.TXT", "Text"},
     {{"TEXT.TXT", Text("Zeile 1\r\nZeile 2\r\n")}},
     {kEsc},
     platform::DisplayKind::Planar640x480},
};

class Launches : public MenuTest, public ::testing::WithParamInterface<LaunchCase> {};

TEST_P(Launches, ComeBackOnTheSamePageAndRow) {
  const LaunchCase& c = GetParam();
  std::vector<MenuLine> lines = Entries(20);
  lines[2] = c.entry;
  Start(lines, c.files);
  EXPECT_FALSE(Click(400, 190).stopped);
  ExtendedKey(platform::scan::Down);
  ASSERT_EQ(shellState.topIndex, 1);
  ASSERT_EQ(shellState.highlightRow, 1);

  platform::PushKey(13, platform::scan::Enter);
  for (const Key& key : c.keys) platform::PushKey(key.character, key.scanCode);
  ViewerWatcher watcher;
  Stop stop = WatchedPasses(watcher, 1);
  ASSERT_FALSE(stop.stopped) << stop.output;

  EXPECT_TRUE(watcher.displays.count(c.viewerDisplay));
  EXPECT_FALSE(platform::KeyPressed());  // the viewer took its key
  EXPECT_EQ(platform::CurrentDisplay(), platform::DisplayKind::Planar640x480);
  EXPECT_EQ(shellState.topIndex, 1);
  EXPECT_EQ(shellState.highlightRow, 1);
  ExpectRow(0, 1);
  ExpectRow(1, 2, kTitle);
  ExpectRow(2, 3);
  EXPECT_EQ(GetPixel(30, 195), 15);  // the background picture is back
  if (c.entry.kind == 'a') {
    EXPECT_TRUE(watcher.fontLoaded);
    EXPECT_EQ(watcher.firstCellAttribute, 0x1E);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Launches, ::testing::ValuesIn(kLaunchCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeyWaitCase {
  const char* name;
  std::vector<Key> keys;  // all of them end up read
};

class PictureKeyWait : public MenuTest, public ::testing::WithParamInterface<KeyWaitCase> {};

TEST_P(PictureKeyWait, ReadsOverZeroAndCtrlA) {
  std::vector<MenuLine> lines = Entries(3);
  lines[0] = {'p', "BILD", "Bild"};
  Start(lines, {{"BILD.PCX", Picture256()}});
  platform::PushKey(13, platform::scan::Enter);
  for (const Key& key : GetParam().keys) platform::PushKey(key.character, key.scanCode);
  platform::PushKey('z', 0x15);
  EXPECT_FALSE(Passes(1).stopped);
  // Only the key after the wait is left.
  ASSERT_TRUE(platform::KeyPressed());
  EXPECT_EQ(platform::ReadKey(), 'z');
  EXPECT_FALSE(platform::KeyPressed());
}

INSTANTIATE_TEST_SUITE_P(Keys, PictureKeyWait,
                         ::testing::Values(KeyWaitCase{"ArrowKeyOnce", {{0, platform::scan::Left}}},
                                           KeyWaitCase{"CtrlAThenLetter", {{1, 0x1E}, {'a', 0x1E}}},
                                           KeyWaitCase{"Letter", {{'q', 0x10}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuTest, HeldButtonOnATitleChoosesItAgainAfterTheViewer) {
  std::vector<MenuLine> lines = Entries(3);
  lines[1] = {'p', "BILD", "Bild"};
  Start(lines, {{"BILD.PCX", Picture256()}});
  // Each pass reads one key of its own, then the picture waits for the next.
  for (char c : {'w', 'x', 'y', 'z'}) platform::PushKey(std::uint8_t(c), 0);
  EXPECT_FALSE(Click(300, 237, 2).stopped);
  EXPECT_FALSE(platform::KeyPressed());
  EXPECT_EQ(shellState.highlightRow, 0);
  ExpectRow(0, 0, kTitle);
}

TEST_F(MenuTest, MusicPlaysOnThroughAViewer) {
  std::vector<MenuLine> lines = Entries(3);
  lines[0] = {'p', "BILD", "Bild"};
  Start(lines,
        {{"BILD.PCX", Picture256()}, {"mod1.mod", fixtures::BuildMod(fixtures::ExampleModule())}});
  EXPECT_FALSE(Click(600, 190).stopped);
  platform::InterruptHandler music = platform::GetIntVec(8);
  ASSERT_NE(music, platform::BiosClockTick);
  std::uint64_t before = platform::DeliveredTimerInterrupts();
  platform::PushKey(13, platform::scan::Enter);
  platform::PushKey('x', 0x2D);
  EXPECT_FALSE(Passes(1).stopped);
  EXPECT_EQ(platform::GetIntVec(8), music);
  EXPECT_GT(platform::DeliveredTimerInterrupts(), before);
}

TEST_F(MenuTest, WithoutAMouseTheKeyboardStillWorks) {
  platform::MachineConfig config;
  config.mousePresent = false;
  Restart(config);
  std::vector<MenuLine> lines = Entries(3);
  lines[1] = {'x', "", "Ende"};
  Start(lines);
  ExtendedKey(platform::scan::Down);
  ExpectRow(1, 1, kTitle);
  platform::PushKey(13, platform::scan::Enter);
  Stop stop = Passes(1);
  EXPECT_EQ(stop.exitCode, 0);
}

}  // namespace
