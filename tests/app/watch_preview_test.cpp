// The window's note after a change under --watch: the check's last line and its first problem.

#include "app/watch_preview.h"

#include <gtest/gtest.h>

namespace {

TEST(WatchPreview, NoteNamesTheCountAndTheFirstProblem) {
  EXPECT_EQ(app::FindingsNote("diskmag check: disk\n  note: memory: 400 KB\nno problems found\n"),
            "check: no problems found");
  EXPECT_EQ(app::FindingsNote("diskmag check: disk\n  note: x: y\n  menu.dat line 22 (a NEU): no "
                              "article\n  bestmenu.pcx: missing\n2 problems found\n"),
            "check: 2 problems found - menu.dat line 22 (a NEU): no article");
}

}  // namespace

#include "shell/menu_screen.h"
#include "support/menu_fixture.h"
#include "support/pcx_fixture.h"
#include "support/run_script.h"

namespace {

// The keys are spliced into a script between two waits, so each key line in them must end with a
// newline; an empty string leaves the lister at its start.
struct PlaceCase {
  const char* name;
  char kind;
  const char* keys;  // after the launch
  int pagesDown, linesDown, columnsRight;
};

const PlaceCase kPlaces[] = {
    {"ArticleTop", 'a', "", 0, 0, 0},
    {"ArticlePagesLinesAndColumns", 'a', "key PgDn\nkey PgDn\nkey Down\nkey Down\nkey Right\n", 2,
     2, 1},
    {"TextFileSecondPage", 'g', "key PgDn\n", 1, 0, 0},
};

class ListerPlace : public testing::TestWithParam<PlaceCase> {};

// Where a run left the lister, as keys from its start: what --watch types after a restart.
TEST_P(ListerPlace, KeysLeadBackToThePageShown) {
  // The first line repeats the name that the menu entry of kind 'a' refers to. The 200 lines that
  // follow leave room for two page-downs and two line-downs without reaching the end.
  std::string article = "LANG\r\n", text;
  for (int i = 0; i < 200; ++i) {
    article += "Zeile " + std::to_string(i) + "\r\n";
    text += "Zeile " + std::to_string(i) + "\r\n";
  }
  article += "*Ende*\r\n";
  // Both sources are mounted in each case; the kind decides whether the entry names the article
  // LANG or the file LANG.TXT.
  const char kind = GetParam().kind;
  support::MountTestDisk(
      {{"menu.dat", fixtures::MenuFile({{kind, kind == 'a' ? "LANG" : "LANG.TXT", "Lang"}})},
       {"bestmenu.pcx",
        support::Bytes(fixtures::MakePcxFile(fixtures::MakeMenuBackground().picture))},
       {"artikel.dat", support::Bytes(article.begin(), article.end())},
       {"LANG.TXT", support::Bytes(text.begin(), text.end())}});
  host::RunOptions options;
  options.timeLimitSeconds = 1;
  options.machine.pace = platform::Pace::Fast;
  // Enter launches the entry, and no key closes it again, so the run ends inside the lister and
  // its place can still be read afterwards.
  support::RunScript(options,
                     std::string("wait 1s\nkey Enter\nwait 1s\n") + GetParam().keys + "wait 1s\n",
                     shell::RunShell);
  const shell::ShellStart start = shell::CurrentShellStart();
  EXPECT_TRUE(start.launch);
  std::vector<int> counts(3);
  // Only the number of each key is compared, not their order, and other keys go uncounted: two
  // PgDn, two Down and one Right give {2, 2, 1}.
  for (const platform::Keystroke& key : app::ListerPlaceKeys(start.index)) {
    if (key.scanCode == platform::scan::PgDn) ++counts[0];
    if (key.scanCode == platform::scan::Down) ++counts[1];
    if (key.scanCode == platform::scan::Right) ++counts[2];
  }
  EXPECT_EQ(counts, (std::vector<int>{GetParam().pagesDown, GetParam().linesDown,
                                      GetParam().columnsRight}));
}

INSTANTIATE_TEST_SUITE_P(Listers, ListerPlace, testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
