// The listers' two fonts: the reader of their sheets, the rows and columns their glyph families
// keep to, the box-drawing edges that let frames join, and the German letters.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "listers/glyph_sheet.h"
#include "listers/lister_font_8x8.h"
#include "listers/text_mode_font.h"

namespace {

using listers::ListerFont8x8;
using listers::TextModeFont;

template <std::size_t Size>
std::vector<std::uint8_t> Glyph(const std::array<std::uint8_t, Size>& font, int code) {
  const int rows = int(Size / 256);
  return {font.begin() + code * rows, font.begin() + (code + 1) * rows};
}

// First and last row holding a pixel (-1, -1 for an empty glyph).
template <std::size_t Size>
std::pair<int, int> InkRows(const std::array<std::uint8_t, Size>& font, int code) {
  const std::vector<std::uint8_t> glyph = Glyph(font, code);
  int first = -1, last = -1;
  for (int r = 0; r < int(glyph.size()); ++r) {
    if (glyph[r] == 0) continue;
    if (first < 0) first = r;
    last = r;
  }
  return {first, last};
}

template <std::size_t Size>
int PixelCount(const std::array<std::uint8_t, Size>& font, int code) {
  int count = 0;
  for (std::uint8_t row : Glyph(font, code)) count += std::popcount(row);
  return count;
}

// The sheet reader on a sheet drawn here: glyph c's row r shows the bits of (7c + 13r) mod 256,
// so every glyph, row and column lands in a byte of its own. The fonts' sheets go through the
// same reader.
TEST(GlyphSheetTest, EveryGlyphRowAndColumnLandsInItsByte) {
  constexpr int kRows = 8;
  const auto Bits = [](int c, int r) { return (7 * c + 13 * r) & 0xFF; };
  std::vector<std::string> text;
  for (int block = 0; block < 32; ++block) {
    for (int r = 0; r < kRows; ++r) {
      std::string line;
      for (int g = 0; g < 8; ++g) {
        for (int column = 0; column < 8; ++column) {
          line += Bits(block * 8 + g, r) & (0x80 >> column) ? 'X' : '.';
        }
        if (g < 7) line += ' ';
      }
      text.push_back(line);
    }
  }
  const char* lines[32 * kRows];
  for (int i = 0; i < 32 * kRows; ++i) lines[i] = text[i].c_str();
  const auto table = listers::BuildGlyphTable<kRows>(lines);
  for (int c = 0; c < 256; ++c) {
    for (int r = 0; r < kRows; ++r) ASSERT_EQ(table[c * kRows + r], Bits(c, r)) << c << "/" << r;
  }
}

TEST(TextModeFontTest, CapitalsAndDigitsStandInRows2To12) {
  for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")) {
    EXPECT_EQ(InkRows(TextModeFont, c), std::make_pair(2, 12)) << c;
  }
}

TEST(TextModeFontTest, LowerCaseInRows5To11WithAscendersAndDescenders) {
  struct Family {
    std::string letters;
    std::pair<int, int> rows;
  };
  for (const Family& family : {Family{"acemnorsuvwxz", {5, 11}}, Family{"bdfhiklt", {2, 11}},
                               Family{"gpqy", {5, 14}}, Family{"j", {2, 14}}}) {
    for (char c : family.letters) EXPECT_EQ(InkRows(TextModeFont, c), family.rows) << c;
  }
}

// The arms of a box-drawing glyph: 0 none, 1 single, 2 double line.
struct Arms {
  int up, down, left, right;
};

// CP437 B3h–DAh, in code order.
const std::array<Arms, 40> kBoxArms = {{
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0},
    {2, 2, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0},
    {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1},
    {1, 1, 1, 1}, {1, 1, 0, 2}, {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2},
    {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1},
    {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2}, {0, 2, 0, 1},
    {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},
}};

// The bits of one column of a glyph, row 0 in bit 0.
template <std::size_t Size>
std::uint32_t ColumnBits(const std::array<std::uint8_t, Size>& font, int code, int column) {
  std::uint32_t bits = 0;
  const std::vector<std::uint8_t> glyph = Glyph(font, code);
  for (int r = 0; r < int(glyph.size()); ++r) {
    if (glyph[r] & (0x80 >> column)) bits |= 1u << r;
  }
  return bits;
}

// Every box-drawing glyph meets the cell's edges exactly where its lines continue into the
// neighbouring cell: vertical lines in columns 3–4 (single) or 1–2 and 5–6 (double), horizontal
// lines in two rows (single) or two pairs of rows (double) around the middle.
template <std::size_t Size>
void ExpectBoxEdgesJoin(const std::array<std::uint8_t, Size>& font,
                        std::array<std::uint32_t, 3> horizontalRows) {
  constexpr int kRows = int(Size / 256);
  const std::array<std::uint8_t, 3> verticalColumns = {0x00, 0x18, 0x66};
  for (int i = 0; i < 40; ++i) {
    const int code = 0xB3 + i;
    const Arms& arms = kBoxArms[i];
    SCOPED_TRACE(code);
    const std::vector<std::uint8_t> glyph = Glyph(font, code);
    EXPECT_EQ(glyph[0], verticalColumns[arms.up]);
    EXPECT_EQ(glyph[kRows - 1], verticalColumns[arms.down]);
    EXPECT_EQ(ColumnBits(font, code, 0), horizontalRows[arms.left]);
    EXPECT_EQ(ColumnBits(font, code, 7), horizontalRows[arms.right]);
    // A vertical line runs through all rows, except in the double cross, whose four corners
    // leave the rows between the horizontal lines open.
    const bool doubleCross = arms.up == 2 && arms.left == 2 && arms.right == 2;
    if (arms.up && arms.down && !doubleCross) {
      for (int r = 0; r < kRows; ++r) EXPECT_NE(glyph[r], 0) << r;
    }
  }
}

TEST(TextModeFontTest, BoxDrawingJoinsAcrossCells) {
  ExpectBoxEdgesJoin(TextModeFont, {0, 0x0180, 0x0660});
}

TEST(TextModeFontTest, ShadesBreakTheirPatterns) {
  for (int code = 0xB0; code <= 0xB2; ++code) {
    const std::vector<std::uint8_t> glyph = Glyph(TextModeFont, code);
    int irregular = 0;
    for (int r = 0; r + 2 < 16; ++r) irregular += glyph[r] != glyph[r + 2];
    EXPECT_GT(irregular, 0) << code;
  }
  EXPECT_LT(PixelCount(TextModeFont, 0xB0), PixelCount(TextModeFont, 0xB1));
  EXPECT_LT(PixelCount(TextModeFont, 0xB1), PixelCount(TextModeFont, 0xB2));
}

TEST(TextModeFontTest, BlocksHaveAFewPixelsCleared) {
  struct Block {
    int code;
    int firstRow, lastRow;
    std::uint8_t columns;
  };
  for (Block b : {Block{0xDB, 0, 15, 0xFF}, Block{0xDC, 8, 15, 0xFF}, Block{0xDD, 0, 15, 0xF0},
                  Block{0xDE, 0, 15, 0x0F}, Block{0xDF, 0, 7, 0xFF}}) {
    SCOPED_TRACE(b.code);
    const std::vector<std::uint8_t> glyph = Glyph(TextModeFont, b.code);
    int cleared = 0;
    for (int r = 0; r < 16; ++r) {
      const std::uint8_t area = (r >= b.firstRow && r <= b.lastRow) ? b.columns : 0;
      EXPECT_EQ(glyph[r] & ~area, 0) << r;  // nothing outside the block
      cleared += std::popcount(std::uint8_t(area & ~glyph[r]));
    }
    EXPECT_GE(cleared, 1);
    EXPECT_LE(cleared, 4);
  }
}

// The German letters stand at their places: the umlauts are their base letter with marks above.
template <std::size_t Size>
void ExpectGermanLetters(const std::array<std::uint8_t, Size>& font, int lowerBodyFirstRow) {
  constexpr int kRows = int(Size / 256);
  struct Umlaut {
    int code;
    char base;
  };
  for (Umlaut u : {Umlaut{0x81, 'u'}, Umlaut{0x84, 'a'}, Umlaut{0x94, 'o'}}) {
    SCOPED_TRACE(u.code);
    const std::vector<std::uint8_t> glyph = Glyph(font, u.code), base = Glyph(font, u.base);
    for (int r = lowerBodyFirstRow; r < kRows; ++r) EXPECT_EQ(glyph[r], base[r]) << r;
    EXPECT_LT(InkRows(font, u.code).first, InkRows(font, u.base).first);
  }
  for (Umlaut u : {Umlaut{0x8E, 'A'}, Umlaut{0x99, 'O'}, Umlaut{0x9A, 'U'}}) {
    SCOPED_TRACE(u.code);
    EXPECT_NE(Glyph(font, u.code), Glyph(font, u.base));
    EXPECT_EQ(InkRows(font, u.code).second, InkRows(font, u.base).second);
    EXPECT_LE(InkRows(font, u.code).first, InkRows(font, u.base).first);
  }
  // A capital with its dots never reads as the lower-case letter with its dots: it has more
  // rows of ink.
  auto inkRowCount = [&](int code) {
    int count = 0;
    for (std::uint8_t row : Glyph(font, code)) count += row != 0;
    return count;
  };
  for (auto [capital, lower] :
       {std::pair{0x8E, 0x84}, std::pair{0x99, 0x94}, std::pair{0x9A, 0x81}}) {
    EXPECT_GT(inkRowCount(capital), inkRowCount(lower)) << capital;
  }
  EXPECT_GT(PixelCount(font, 0xE1), 0);
  EXPECT_NE(Glyph(font, 0xE1), Glyph(font, 'B'));
}

TEST(TextModeFontTest, GermanLetters) {
  ExpectGermanLetters(TextModeFont, 5);
  EXPECT_NE(Glyph(TextModeFont, 0xE1), Glyph(TextModeFont, 0x7E));
  EXPECT_EQ(InkRows(TextModeFont, 0xE1), std::make_pair(2, 11));  // no descender, unlike 7Eh
}

// Every glyph but the three blanks (00h, 20h, FFh) has pixels, and no two are alike.
template <std::size_t Size>
void ExpectFullRepertoire(const std::array<std::uint8_t, Size>& font) {
  std::set<std::vector<std::uint8_t>> seen;
  for (int code = 0; code < 256; ++code) {
    const bool blank = code == 0x00 || code == 0x20 || code == 0xFF;
    EXPECT_EQ(PixelCount(font, code) == 0, blank) << code;
    if (!blank) {
      EXPECT_TRUE(seen.insert(Glyph(font, code)).second) << code;
    }
  }
}

TEST(TextModeFontTest, FullRepertoire) { ExpectFullRepertoire(TextModeFont); }

// Printable ASCII keeps column 7 and row 7 blank as spacing, with the named exceptions only.
TEST(ListerFont8x8Test, SpacingRules) {
  std::string usingColumn7, reachingRow7;
  for (int code = 0x20; code <= 0x7E; ++code) {
    if (ColumnBits(ListerFont8x8, code, 7) != 0) usingColumn7 += char(code);
    if (Glyph(ListerFont8x8, code)[7] != 0) reachingRow7 += char(code);
  }
  EXPECT_EQ(usingColumn7, "Y\\_");
  EXPECT_EQ(reachingRow7, ",;Q_gjpqy");
}

TEST(ListerFont8x8Test, BoxDrawingJoinsAcrossCells) {
  ExpectBoxEdgesJoin(ListerFont8x8, {0, 0x18, 0x66});
}

TEST(ListerFont8x8Test, GermanLetters) { ExpectGermanLetters(ListerFont8x8, 2); }

TEST(ListerFont8x8Test, FullRepertoire) { ExpectFullRepertoire(ListerFont8x8); }

}  // namespace
