// The whole shell run headless from a script on a memory disk: the menu over its picture, a kind
// p picture until a key, the menu back on the same page and row, and the exit codes of the ways
// the program ends.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/common/exit_status.h"
#include "host/common/front_end.h"
#include "platform/video/video.h"
#include "shell/menu_screen.h"
#include "support/menu_machine.h"
#include "support/run_script.h"

namespace {

using namespace support;
using fixtures::Bytes;

using Files = support::DiskFiles;

support::ScriptRun RunShellHeadless(const Files& files, const std::string& script,
                                    platform::Pace pace = platform::Pace::Period) {
  support::MountTestDisk(files);
  host::RunOptions options;
  options.timeLimitSeconds = 5;
  options.machine.pace = pace;
  return support::RunScript(options, script, shell::RunShell);
}

std::array<std::uint8_t, 768> GreyRamp() {
  std::array<std::uint8_t, 768> palette{};
  for (int i = 0; i < 768; ++i) palette[i] = std::uint8_t(i / 3);
  return palette;
}

std::uint8_t PictureColour(int x, int line) { return std::uint8_t((x + 3 * line) & 0xFF); }

Files DiskWithPicture() {
  std::vector<MenuLine> lines = Entries(20, 'n');
  lines[2] = {'p', "BILD", "Ein Bild"};
  return {{"menu.dat", fixtures::MenuFile(lines)},
          {"bestmenu.pcx", BackgroundFile()},
          {"BILD.PCX",
           fixtures::MakePcxFile(fixtures::Linear256Picture(320, 200, PictureColour, GreyRamp()))}};
}

std::uint32_t At(const platform::Frame& frame, int x, int y) {
  return frame.pixels[y * frame.width + x] & 0xFFFFFF;
}

bool SameRows(const platform::Frame& a, const platform::Frame& b, int firstRow, int lastRow) {
  for (int y = firstRow; y <= lastRow; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (At(a, x, y) != At(b, x, y)) return false;
    }
  }
  return true;
}

TEST(ShellRun, PictureEntryShowsUntilAKeyAndTheMenuComesBack) {
  // Down to row 16 and once more (the page moves on by one), then up to row 1: entry 2. A held
  // scroll button would repeat for as long as it is held, so the keys do the scrolling.
  std::string toEntry2 = "key Down\n";
  for (int i = 0; i < 16; ++i) toEntry2 += "key Down\nwait 10ms\n";
  for (int i = 0; i < 15; ++i) toEntry2 += "key Up\nwait 10ms\n";
  support::ScriptRun run = RunShellHeadless(DiskWithPicture(), R"(
wait idle
shot menu.png
)" + toEntry2 + R"(
wait 100ms
shot before.png
key Enter
wait idle
shot picture.png
key Left
wait idle
shot back.png
click left 30 190
)");
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.shots.size(), 4u);
  ASSERT_NE(run.Shot("menu.png"), nullptr);
  const platform::Frame& menu = *run.Shot("menu.png");
  ASSERT_EQ(menu.width, 640);
  ASSERT_EQ(menu.height, 480);
  EXPECT_EQ(At(menu, 3, 210), 0xAAAAAAu);   // the grey list area
  EXPECT_EQ(At(menu, 30, 195), 0xFFFFFFu);  // a button face of the picture
  // The bar in the colour of the last title (1, a plain line) turns grey 7 into brown 6.
  EXPECT_EQ(At(menu, 45, 218), 0xAA5500u);

  ASSERT_NE(run.Shot("before.png"), nullptr);
  const platform::Frame& before = *run.Shot("before.png");
  EXPECT_EQ(At(before, 45, 218), 0xAAAAAAu);
  EXPECT_EQ(At(before, 45, 233), 0xAA5500u);

  ASSERT_NE(run.Shot("picture.png"), nullptr);
  const platform::Frame& picture = *run.Shot("picture.png");
  ASSERT_EQ(picture.width, 320);
  ASSERT_EQ(picture.height, 200);
  for (int x = 0; x < 320; x += 9) {
    EXPECT_EQ(At(picture, x, 0), 0u);
    for (int y = 1; y < 200; y += 7) {
      std::uint8_t v = PictureColour(x, y - 1) >> 2;
      std::uint32_t grey = platform::Expand6To8(v);
      ASSERT_EQ(At(picture, x, y), grey * 0x010101u) << x << "," << y;
    }
  }

  // Back on the same page with the bar on the same row; the button row is the fresh picture's.
  ASSERT_NE(run.Shot("back.png"), nullptr);
  const platform::Frame& back = *run.Shot("back.png");
  ASSERT_EQ(back.width, 640);
  EXPECT_TRUE(SameRows(back, before, 209, 479));
  EXPECT_TRUE(SameRows(back, menu, 0, 208));
}

// "Fehler!" of the driver registration lands on the picture's screen just before the menu's
// mode set clears it; a window closed afterwards must not show it on the terminal.
TEST(ShellRun, ClosingAfterAViewerPrintsNoLineTheScreenLost) {
  support::ScriptRun run = RunShellHeadless(DiskWithPicture(), R"(
wait 200ms
key Down
key Down
key Enter
wait 300ms
key Left
wait 300ms
close
)");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "");
}

// "Ende" of the text-file lister leaves while the button goes down; the menu, rebuilt, resets the
// pointer onto a title and launches it if the button is still held. At the period pace the
// rebuild takes half a second, which an ordinary click does not outlast; at the fast pace it does.
struct HeldEndCase {
  const char* name;
  platform::Pace pace;
  int holdMs;
  bool relaunched;
};

void PrintTo(const HeldEndCase& c, std::ostream* os) { *os << c.name; }

class HeldEndClick : public ::testing::TestWithParam<HeldEndCase> {};

TEST_P(HeldEndClick, RelaunchesOnlyWhenHeldThroughTheRebuild) {
  const HeldEndCase& c = GetParam();
  Files files = {{"menu.dat", fixtures::MenuFile(Entries(20, 'g'))},
                 {"bestmenu.pcx", BackgroundFile()}};
  for (int i = 0; i < 20; ++i) {
    const std::string text = "Datei " + std::to_string(i) + "\r\n";
    files["F" + std::to_string(i) + ".TXT"] = Bytes(text.begin(), text.end());
  }
  const support::ScriptRun run =
      RunShellHeadless(files,
                       "wait idle\nkey Enter\nwait idle\n"
                       "mouse 530 470\ndown left\nwait " +
                           std::to_string(c.holdMs) + "ms\nup left\nwait idle\nshot after.png\n",
                       c.pace);
  EXPECT_EQ(run.exitCode, host::Code(host::ExitStatus::TimeLimit));
  ASSERT_NE(run.Shot("after.png"), nullptr);
  const platform::Frame& after = *run.Shot("after.png");
  ASSERT_EQ(after.width, 640);
  // The menu's grey list area, or the lister's blue page.
  EXPECT_EQ(At(after, 3, 210), c.relaunched ? 0x0000AAu : 0xAAAAAAu);
}

INSTANTIATE_TEST_SUITE_P(
    Paces, HeldEndClick,
    ::testing::Values(HeldEndCase{"Period150ms", platform::Pace::Period, 150, false},
                      HeldEndCase{"PeriodOneSecond", platform::Pace::Period, 1000, true},
                      HeldEndCase{"Fast150ms", platform::Pace::Fast, 150, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct ExitCase {
  const char* name;
  bool withMenu, withBackground;
  char lastKind;
  std::string script;
  int exitCode;
  std::string output;
};

class ShellExits : public ::testing::TestWithParam<ExitCase> {};

TEST_P(ShellExits, EndWithTheirCodes) {
  const ExitCase& c = GetParam();
  std::vector<MenuLine> lines = Entries(3);
  lines[2].kind = c.lastKind;
  Files files;
  if (c.withMenu) files["menu.dat"] = fixtures::MenuFile(lines);
  if (c.withBackground) files["bestmenu.pcx"] = BackgroundFile();
  support::ScriptRun run = RunShellHeadless(files, c.script);
  EXPECT_EQ(run.exitCode, c.exitCode);
  EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ShellExits,
    ::testing::Values(
        ExitCase{"ExitButton", true, true, 'a', "wait idle\nclick left 30 190\n", 0, ""},
        ExitCase{"QuitEntry", true, true, 'x', "wait idle\nclick left 300 252\n", 0, ""},
        ExitCase{"MissingMenu", false, true, 'a', "wait 100ms\n", 2, "Runtime error 2"},
        ExitCase{"MissingBackground", true, false, 'a', "wait 100ms\n", 1,
                 "Lesefehler in Datei: bestmenu.pcx"},
        ExitCase{"TimeLimit", true, true, 'a', "wait 100ms\n",
                 host::Code(host::ExitStatus::TimeLimit), ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
