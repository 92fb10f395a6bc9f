// The run-time's string operations at their edges: positions 0, 1, the end and past it, and the
// cut at the capacity.

#include "platform/runtime/short_string.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using platform::ShortString;
using platform::String255;

struct CopyCase {
  std::size_t index, count;
  const char* expected;
};

class CopyTest : public testing::TestWithParam<CopyCase> {};

TEST_P(CopyTest, TakesPart) {
  EXPECT_EQ(Copy(String255("Hallo"), GetParam().index, GetParam().count), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Edges, CopyTest,
                         testing::Values(CopyCase{1, 3, "Hal"}, CopyCase{0, 2, "Ha"},
                                         CopyCase{5, 10, "o"}, CopyCase{6, 1, ""},
                                         CopyCase{3, 0, ""}, CopyCase{2, 255, "allo"}));

struct PosCase {
  const char* sub;
  const char* text;
  std::size_t expected;
};

class PosTest : public testing::TestWithParam<PosCase> {};

TEST_P(PosTest, FindsFirst) {
  EXPECT_EQ(Pos(GetParam().sub, String255(GetParam().text)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Edges, PosTest,
                         testing::Values(PosCase{"l", "Hallo", 3}, PosCase{"H", "Hallo", 1},
                                         PosCase{"o", "Hallo", 5}, PosCase{"x", "Hallo", 0},
                                         PosCase{"", "Hallo", 0}, PosCase{"Hallo", "Hallo", 1},
                                         PosCase{"Hallo!", "Hallo", 0}, PosCase{"a", "", 0}));

struct EditCase {
  std::size_t index, count;
  const char* expected;
};

class DeleteTest : public testing::TestWithParam<EditCase> {};

TEST_P(DeleteTest, Removes) {
  String255 s("Hallo");
  Delete(s, GetParam().index, GetParam().count);
  EXPECT_EQ(s, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Edges, DeleteTest,
                         testing::Values(EditCase{1, 1, "allo"}, EditCase{5, 1, "Hall"},
                                         EditCase{6, 1, "Hallo"}, EditCase{0, 2, "Hallo"},
                                         EditCase{2, 100, "H"}, EditCase{3, 0, "Hallo"}));

class InsertTest : public testing::TestWithParam<EditCase> {};

TEST_P(InsertTest, InsertsBefore) {
  String255 s("Hallo");
  Insert("XY", s, GetParam().index);
  EXPECT_EQ(s, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Edges, InsertTest,
                         testing::Values(EditCase{1, 0, "XYHallo"}, EditCase{0, 0, "XYHallo"},
                                         EditCase{3, 0, "HaXYllo"}, EditCase{5, 0, "HallXYo"},
                                         EditCase{6, 0, "HalloXY"}, EditCase{99, 0, "HalloXY"}));

TEST(ShortStringCapacity, InsertCutsAtTheCapacity) {
  String255 full(std::string(255, 'a'));
  Insert("XY", full, 1);
  EXPECT_EQ(full.size(), 255u);
  EXPECT_EQ(full.view().substr(0, 3), "XYa");

  String255 unchanged(std::string(255, 'a'));
  Insert("XY", unchanged, 256);
  EXPECT_EQ(unchanged, String255(std::string(255, 'a')));

  ShortString<12> name("ABCDEFGHIJKL");
  Insert(String255("xy"), name, 12);
  EXPECT_EQ(name, "ABCDEFGHIJKx");
}

TEST(ShortStringCapacity, AppendAndConcatenationCut) {
  String255 s(std::string(254, 'a'));
  s += "bc";
  EXPECT_EQ(s.size(), 255u);
  EXPECT_EQ(s[254], 'b');

  ShortString<200> half(std::string(200, 'x'));
  String255 joined = half + half;
  EXPECT_EQ(joined.size(), 255u);

  ShortString<12> cut(std::string_view("menu.dat and more"));
  EXPECT_EQ(cut, "menu.dat and");
  EXPECT_EQ(ShortString<12>("abc"), String255("abc"));  // comparison across capacities
  EXPECT_FALSE(ShortString<12>("abc") == String255("abcd"));
}

TEST(ShortStringCapacity, DeleteAtTheLastPosition) {
  String255 s(std::string(254, 'a') + "z");
  Delete(s, 255, 1);
  EXPECT_EQ(s, String255(std::string(254, 'a')));
  EXPECT_EQ(Pos('z', s), 0u);
}

TEST(ShortStringCapacity, SetLengthFillsWithZeros) {
  ShortString<8> s("ab");
  s.SetLength(1);
  s.SetLength(4);
  EXPECT_EQ(s.view(), std::string_view("a\0\0\0", 4));
  s.SetLength(20);
  EXPECT_EQ(s.size(), 8u);
}

struct NumberCase {
  std::int64_t value;
  int width;
  const char* expected;
};

class IntToStrTest : public testing::TestWithParam<NumberCase> {};

TEST_P(IntToStrTest, RightAligns) {
  EXPECT_EQ(platform::IntToStr(GetParam().value, GetParam().width), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Widths, IntToStrTest,
                         testing::Values(NumberCase{0, 0, "0"}, NumberCase{42, 0, "42"},
                                         NumberCase{-7, 4, "  -7"}, NumberCase{100, 4, " 100"},
                                         NumberCase{12345, 3, "12345"}, NumberCase{5, -3, "5"},
                                         NumberCase{std::numeric_limits<std::int64_t>::min(), 0,
                                                    "-9223372036854775808"}));

TEST(IntToStr, WidthBeyondTheCapacityIsCut) {
  String255 wide = platform::IntToStr(7, 300);
  EXPECT_EQ(wide.size(), 255u);
  EXPECT_EQ(wide[254], '7');
  EXPECT_EQ(wide[0], ' ');
}

}  // namespace
