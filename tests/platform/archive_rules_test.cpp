// The archive rules that the desktop's archive source and the web page both follow.

#include "platform/runtime/archive_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::EntryRefusal;

constexpr std::uint64_t kMiB = 1ull << 20;
constexpr std::uint64_t kGiB = 1ull << 30;

struct RefusalCase {
  const char* name;
  std::uint64_t producedBytes, rawBytes;
  EntryRefusal expected;
};

class RefusalAfter : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalAfter, FollowsTheLimits) {
  EXPECT_EQ(platform::RefusalAfter(GetParam().producedBytes, GetParam().rawBytes),
            GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalAfter,
    testing::Values(
        RefusalCase{"JustBelowTwoGiB", 2 * kGiB - 1, 2 * kGiB, EntryRefusal::None},
        RefusalCase{"TwoGiB", 2 * kGiB, 2 * kGiB, EntryRefusal::TooLarge},
        // Within the first MiB any ratio passes.
        RefusalCase{"FirstMiBFromOneByte", kMiB, 1, EntryRefusal::None},
        RefusalCase{"PastTheFirstMiBFromOneByte", kMiB + 1, 1, EntryRefusal::ExpandsTooFar},
        RefusalCase{"NoRawBytesCountAsOne", kMiB + 1, 0, EntryRefusal::ExpandsTooFar},
        // Whole ratios: 1000 : 1 and a part passes, 1001 : 1 does not.
        RefusalCase{"ThousandToOneAndAPart", 1000 * 4096 + 4095, 4096, EntryRefusal::None},
        RefusalCase{"ThousandAndOneToOne", 1001 * 4096, 4096, EntryRefusal::ExpandsTooFar},
        // The whole entry counts against the ratio, its first MiB included: 2 MiB from 2000
        // bytes is 1048 : 1.
        RefusalCase{"FirstMiBCountsInTheRatio", 2 * kMiB, 2000, EntryRefusal::ExpandsTooFar}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(RefusalText, NamesEachRefusal) {
  EXPECT_EQ(platform::RefusalText(EntryRefusal::None), "");
  EXPECT_EQ(platform::RefusalText(EntryRefusal::TooLarge), "it is too large (2 GiB or more)");
  EXPECT_EQ(platform::RefusalText(EntryRefusal::ExpandsTooFar),
            "it expands too far (more than 1000 : 1)");
}

struct DiskCase {
  const char* name;
  std::vector<platform::ListedName> names;
  std::string folder;
  std::vector<std::string> several;
};

class ChooseDiskFolder : public testing::TestWithParam<DiskCase> {};

TEST_P(ChooseDiskFolder, PicksTheDisk) {
  const platform::DiskChoice choice = platform::ChooseDiskFolder(GetParam().names);
  EXPECT_EQ(choice.folder, GetParam().folder);
  EXPECT_EQ(choice.several, GetParam().several);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseDiskFolder,
    testing::Values(
        DiskCase{"MenuAtTheRootWins", {{"menu.dat"}, {"a/MENU.DAT"}}, "", {}},
        DiskCase{
            "OneFolderWithAMenu", {{"readme.txt"}, {"mag/Menu.Dat"}, {"mag/x.pcx"}}, "mag", {}},
        DiskCase{"SeveralFoldersSorted",
                 {{"zwei/menu.dat"}, {"eins/menu.dat"}, {"eins/sub/menu.dat"}},
                 "",
                 {"eins", "eins/sub", "zwei"}},
        DiskCase{"AFolderNamedMenuDatIsNoMenu", {{"menu.dat", true}, {"top/a.txt"}}, "", {}},
        DiskCase{"TheOnlyTopFolder", {{"top", true}, {"top/a.txt"}, {"top/b/c.txt"}}, "top", {}},
        DiskCase{"AnEmptyFolderBesideIt", {{"top/a.txt"}, {"empty", true}}, "", {}},
        DiskCase{"AFileAtTheRoot", {{"top/a.txt"}, {"b.txt"}}, "", {}}),
    [](const testing::TestParamInfo<DiskCase>& info) { return std::string(info.param.name); });

TEST(UnflaggedName, Utf8BeyondAsciiStaysUtf8AndAnythingElseIsCodePage437) {
  EXPECT_EQ(platform::UnflaggedName("\xC3\xA4rger.txt"), "\xC3\xA4rger.txt");  // Info-ZIP's UTF-8
  EXPECT_EQ(platform::UnflaggedName("\x84rger.txt"), "\xC3\xA4rger.txt");      // DOS: 84h is ä
  EXPECT_EQ(platform::UnflaggedName("\xC3"
                                    "x.txt"),
            "\xE2\x94\x9C"
            "x.txt");  // no UTF-8: ├
  EXPECT_FALSE(platform::IsUnflaggedUtf8Name("plain.txt"));
  EXPECT_FALSE(platform::IsUnflaggedUtf8Name("\xC3"));  // cut short
}

}  // namespace
