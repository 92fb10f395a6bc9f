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
