// One viewer without the menu (`diskmag view`): each action code gets the same preparation and
// key wait as from the menu, and the run ends with exit code 0 in 80×25 text.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/common/front_end.h"
#include "platform/video/video.h"
#include "shell/launch.h"
#include "support/pcx_fixture.h"
#include "support/run_script.h"

namespace {

using fixtures::Bytes;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Picture16() {
  return fixtures::MakePcxFile(
      fixtures::Planar16Picture(640, 480, 640, 480, [](int x, int y) { return (x / 8 + y) % 16; }));
}

struct ViewCase {
  const char* name;
  std::uint8_t action;
  std::string fileName;
  std::map<std::string, Bytes> files;
  std::string leaveKey;  // script key name that ends the viewer
  int shotWidth, shotHeight;
};

class SingleView : public ::testing::TestWithParam<ViewCase> {};

TEST_P(SingleView, ShowsUntilTheKeyAndEndsWithCode0) {
  const ViewCase& c = GetParam();
  support::MountTestDisk(c.files);
  host::RunOptions options;
  options.timeLimitSeconds = 2;
  support::ScriptRun run = support::RunScript(
      options, "wait 500ms\nshot viewer.png\nkey " + c.leaveKey + "\nwait 500ms\nshot after.png\n",
      [&c] { shell::ViewSingleFile(c.action, c.fileName); });
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.shots.size(), 1u);  // the program ended before the second shot
  EXPECT_EQ(run.shots[0].frame.width, c.shotWidth);
  EXPECT_EQ(run.shots[0].frame.height, c.shotHeight);
  EXPECT_EQ(platform::CurrentDisplay(), platform::DisplayKind::Text80x25);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, SingleView,
    ::testing::Values(
        ViewCase{"Article",
                 1,
                 "ART1",
                 {{"artikel.dat", Text("ART1\r\nHallo\r\n*Ende*\r\n")}},
                 "Esc",
                 720,
                 400},
        ViewCase{"TextFile", 2, "TEXT.TXT", {{"TEXT.TXT", Text("Zeile\r\n")}}, "Esc", 640, 480},
        ViewCase{"FullScreenPicture", 3, "BILD", {{"BILD.PCX", Picture16()}}, "Left", 640, 480},
        ViewCase{"PcxViewer", 4, "BILD.PCX", {{"BILD.PCX", Picture16()}}, "Space", 640, 480},
        ViewCase{"IlbmViewer", 5, "BILD.LBM", {{"BILD.LBM", Bytes(500, 0)}}, "Space", 320, 200}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
