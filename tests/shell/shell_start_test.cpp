// The shell started at a catalogue entry: the same screen as the shell started plainly and Down
// pressed that many times (and Enter for a launch), on a list longer than one page.

#include <gtest/gtest.h>

#include <string>

#include "shell/menu_screen.h"
#include "support/menu_machine.h"
#include "support/run_script.h"

namespace {

using namespace support;

struct StartCase {
  const char* name;
  std::uint16_t index;
  bool launch;
  int downs;  // the keys that reach the same place
};

const StartCase kStarts[] = {
    {"First", 0, false, 0},
    {"OnTheFirstPage", 5, false, 5},
    {"ScrolledDown", 24, false, 24},
    {"PastTheLastEntryStopsOnIt", 90, false, 29},
    {"LaunchesAPicture", 21, true, 21},
};

class ShellStart : public testing::TestWithParam<StartCase> {};

TEST_P(ShellStart, LooksAsTheKeysWouldLeaveIt) {
  std::vector<MenuLine> lines = Entries(30, 'n');
  lines[21] = {'p', "BILD", "Ein Bild"};
  const DiskFiles files{
      {"menu.dat", fixtures::MenuFile(lines)},
      {"bestmenu.pcx", BackgroundFile()},
      {"BILD.PCX",
       fixtures::MakePcxFile(fixtures::Planar16Picture(
           640, 480, 640, 480, [](int x, int y) { return std::uint8_t((x + y) / 40); }))}};
  host::RunOptions options;
  options.timeLimitSeconds = 5;
  options.machine.pace = platform::Pace::Fast;

  std::string keys = "wait 1s\n";
  for (int i = 0; i < GetParam().downs; ++i) keys += "key Down\n";
  if (GetParam().launch) keys += "key Enter\n";
  keys += "wait 1s\nshot screen.png\n";
  MountTestDisk(files);
  const ScriptRun pressed = RunScript(options, keys, shell::RunShell);

  MountTestDisk(files);
  const shell::ShellStart start{GetParam().index, GetParam().launch};
  const ScriptRun started =
      RunScript(options, "wait 1s\nshot screen.png\n", [start] { shell::RunShellAt(start); });
  ASSERT_NE(pressed.Shot("screen.png"), nullptr);
  ASSERT_NE(started.Shot("screen.png"), nullptr);
  EXPECT_EQ(pressed.Shot("screen.png")->pixels, started.Shot("screen.png")->pixels);
}

INSTANTIATE_TEST_SUITE_P(Entries, ShellStart, testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
