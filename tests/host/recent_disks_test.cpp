// The list of recent disks: read whatever lies in its file (missing, damaged, longer than kept),
// and a disk opened goes to its top once.

#include "host/common/recent_disks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

// Checks the list through real files in temporary folders. One table gives the reader a file's
// bytes and compares the disks and the message on standard error; the other adds a disk and
// compares the file afterwards byte for byte. Lines and Disks build the same numbered disks as
// file text and as paths, so the limit of ten can be tested from both sides. The remaining tests
// cover relative disks, a folder that cannot be made, and the list's own place.
std::string Lines(int first, int count) {
  std::string text;
  for (int i = first; i < first + count; ++i) text += "/disks/heft" + std::to_string(i) + "\n";
  return text;
}

Paths Disks(int first, int count) {
  Paths disks;
  for (int i = first; i < first + count; ++i) disks.push_back("/disks/heft" + std::to_string(i));
  return disks;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Gives an empty string for a file that cannot be opened, so a missing list fails the comparison
// instead of throwing.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

struct ReadCase {
  const char* name;
  // A missing file and an empty one are separate cases, and both must read as an empty list
  // without a message.
  std::optional<std::string> file;  // none: there is no file
  Paths expected;
  const char* warning;  // part of the line on standard error; empty: none
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class RecentDisksReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RecentDisksReadTest, TakesWhatTheFileHolds) {
  const support::TempFolder folder("recent-read");
  const fs::path list = folder.path() / "recent-disks";
  if (GetParam().file) WriteFile(list, *GetParam().file);
  testing::internal::CaptureStderr();
  const Paths disks = host::ReadRecentDisks(list);
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(disks, GetParam().expected);
  // Without an expected warning the reader must stay silent. Otherwise the message has to hold
  // both the reason and the list's path.
  if (*GetParam().warning == '\0') {
    EXPECT_EQ(errors, "");
  } else {
    EXPECT_NE(errors.find(GetParam().warning), std::string::npos) << errors;
    EXPECT_NE(errors.find(list.string()), std::string::npos) << errors;
  }
}

// Damage anywhere gives up the whole list: the good /a before a relative or overlong line is not
// returned either. The NUL case passes its length, 7, because a string built from the bare literal
// would end at the NUL. Lines(1, 5000) comes to 78,893 bytes, past the limit of 64 KB, while 15
// short lines are merely cut to the first ten.
INSTANTIATE_TEST_SUITE_P(
    Files, RecentDisksReadTest,
    ::testing::Values(
        ReadCase{"Missing", std::nullopt, {}, ""}, ReadCase{"Empty", "", {}, ""},
        ReadCase{
            "TwoDisks", "/disks/März\n/disks/heft.zip\n", {"/disks/März", "/disks/heft.zip"}, ""},
        ReadCase{"LastLineWithoutLineEnd", "/a\n/b", {"/a", "/b"}, ""},
        ReadCase{"BlankLinesSkipped", "\n/a\n\n/b\n", {"/a", "/b"}, ""},
        ReadCase{"DuplicatesOnce", "/a\n/b\n/a\n", {"/a", "/b"}, ""},
        ReadCase{"LongerThanKeptGivesTheFirst", Lines(1, 15), Disks(1, 10), ""},
        ReadCase{"RelativeLineIsDamage", "/a\nheft\n", {}, "no absolute path (line 2)"},
        ReadCase{"NulByteIsDamage", std::string("/a\n/b\0c\n", 7), {}, "NUL byte"},
        ReadCase{"BinaryJunkIsDamage", "\x89PNG\r\n\x1a\n", {}, "no absolute path (line 1)"},
        ReadCase{"OverlongLineIsDamage",
                 "/a\n/" + std::string(5000, 'a') + "\n",
                 {},
                 "longer than any path (line 2)"},
        ReadCase{"LargerThanAnyListIsDamage", Lines(1, 5000), {}, "longer than 64 KB"}),
    [](const auto& info) { return std::string(info.param.name); });

struct AddCase {
  const char* name;
  std::optional<std::string> file;
  fs::path added;
  Paths expected;
};

void PrintTo(const AddCase& c, std::ostream* os) { *os << c.name; }

class RecentDisksAddTest : public ::testing::TestWithParam<AddCase> {};

// The file afterwards holds exactly the list, one line each, and nothing else is left beside it
// (the temporary file is renamed over it).
TEST_P(RecentDisksAddTest, PutsTheDiskOnTopOnce) {
  const support::TempFolder folder("recent-add");
  // Two folders deep, so that the case without a file also shows that missing parents are made.
  const fs::path list = folder.path() / "state" / "diskmag" / "recent-disks";
  if (GetParam().file) {
    fs::create_directories(list.parent_path());
    WriteFile(list, *GetParam().file);
  }
  testing::internal::CaptureStderr();
  EXPECT_TRUE(host::AddRecentDisk(list, GetParam().added));
  // Ends the capture, since GoogleTest allows only one at a time. The text is dropped: the damaged
  // list may cause a message, which the reading tests check.
  testing::internal::GetCapturedStderr();
  std::string expected;
  for (const fs::path& disk : GetParam().expected) expected += disk.string() + "\n";
  EXPECT_EQ(ReadFile(list), expected);
  EXPECT_EQ(std::distance(fs::directory_iterator(list.parent_path()), fs::directory_iterator()), 1);
}

// Disks are compared in normal form: /disks/./b/ is the /disks/b already listed, so it moves up
// instead of appearing twice. In the damaged case the line "junk" costs the valid /disks/a its
// place as well.
INSTANTIATE_TEST_SUITE_P(
    Lists, RecentDisksAddTest,
    ::testing::Values(
        AddCase{"FirstOneMakesTheFolders", std::nullopt, "/disks/a", {"/disks/a"}},
        AddCase{
            "NewOnTop", "/disks/a\n/disks/b\n", "/disks/c", {"/disks/c", "/disks/a", "/disks/b"}},
        AddCase{"DuplicateMovesToTheTop",
                "/disks/a\n/disks/b\n/disks/c\n",
                "/disks/b",
                {"/disks/b", "/disks/a", "/disks/c"}},
        AddCase{"SameDiskWrittenOtherwise",
                "/disks/a\n/disks/b\n",
                "/disks/./b/",
                {"/disks/b", "/disks/a"}},
        AddCase{"FullListDropsTheOldest", Lines(1, 10), "/disks/new",
                [] {
                  Paths disks{"/disks/new"};
                  // Only heft1 to heft9 follow the new disk; heft10, the last of the full ten,
                  // falls out.
                  for (const fs::path& disk : Disks(1, 9)) disks.push_back(disk);
                  return disks;
                }()},
        AddCase{"DamagedListStartsAnew", "junk\n/disks/a\n", "/disks/b", {"/disks/b"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecentDisksTest, ARelativeDiskIsKeptAbsolute) {
  const support::TempFolder folder("recent-relative");
  const fs::path list = folder.path() / "recent-disks";
  // The reader takes a relative line for damage and drops the whole list, so the path has to be
  // made absolute before it is stored.
  ASSERT_TRUE(host::AddRecentDisk(list, "heft"));
  EXPECT_EQ(host::ReadRecentDisks(list), Paths{fs::current_path() / "heft"});
}

// A folder that cannot be made (a file lies where it would go) is said once; nothing is
// written.
TEST(RecentDisksTest, AListThatCannotBeWrittenIsSaid) {
  const support::TempFolder folder("recent-unwritable");
  // A plain file in the folder's place makes creation fail whatever rights the test runs with; a
  // write-protected folder would not stop root.
  WriteFile(folder.path() / "state", "a file, not a folder");
  const fs::path list = folder.path() / "state" / "diskmag" / "recent-disks";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(host::AddRecentDisk(list, "/disks/a"));
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("cannot be written"), std::string::npos) << errors;
  EXPECT_EQ(ReadFile(folder.path() / "state"), "a file, not a folder");
}

// XDG_STATE_HOME, else ~/.local/state.
TEST(RecentDisksTest, LivesInTheStateFolder) {
  const std::string oldState = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_STATE_HOME", "/state", 1);
  // HOME is set along with XDG_STATE_HOME, so the first check shows that the latter wins.
  setenv("HOME", "/home/anna", 1);
  EXPECT_EQ(host::RecentDisksPath(), fs::path("/state/diskmag/recent-disks"));
  unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(host::RecentDisksPath(), fs::path("/home/anna/.local/state/diskmag/recent-disks"));
  setenv("HOME", oldHome.c_str(), 1);
  // It is already unset at this point, so a variable that was missing before the test stays
  // missing.
  if (!oldState.empty()) setenv("XDG_STATE_HOME", oldState.c_str(), 1);
}

}  // namespace
