// The video BIOS (INT 10h): what each mode set resets, the palette, cursor, page and font
// functions, the character functions on text and graphics screens, and the answers of the EGA,
// the Hercules card and a machine without an adapter.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/video/fonts/bios_fonts.h"
#include "platform/video/vga_memory.h"
#include "support/machine_probes.h"

namespace {

using namespace support;
using platform::Adapter;
using platform::kBiosDataSegment;
using platform::MemRead;
using platform::MemReadWord;
using platform::MemWrite;
using platform::PortIn;
using platform::PortOut;
using platform::Registers;

std::uint8_t BiosByte(std::uint16_t offset) { return MemRead(kBiosDataSegment, offset); }
std::uint16_t BiosWord(std::uint16_t offset) { return MemReadWord(kBiosDataSegment, offset); }

std::array<std::uint8_t, 17> ReadPaletteTable() {
  std::array<std::uint8_t, 17> table{};
  Bios(0x1009, 0, 0, 0, table.data());
  return table;
}

std::array<std::uint8_t, 3> DacEntry(int index) {
  const Registers regs = Bios(0x1015, std::uint16_t(index));
  return {regs.dh(), regs.ch(), regs.cl()};
}

// The colour of a pixel of a planar screen, read plane by plane through read map select.
std::uint8_t PlanarPixel(int bytesPerRow, int x, int y) {
  std::uint8_t colour = 0;
  for (int p = 0; p < 4; ++p) {
    WriteIndexed(kGraphics, 0x04, std::uint8_t(p));
    const std::uint8_t byte = MemRead(0xA000, std::uint16_t(y * bytesPerRow + x / 8));
    if (byte & (0x80 >> (x % 8))) colour |= std::uint8_t(1 << p);
  }
  WriteIndexed(kGraphics, 0x04, 0);
  return colour;
}

void SetCursor(std::uint8_t row, std::uint8_t column, std::uint8_t page = 0) {
  Bios(0x0200, std::uint16_t(page << 8), 0, std::uint16_t(row << 8 | column));
}

std::uint16_t CursorOf(std::uint8_t page = 0) { return Bios(0x0300, std::uint16_t(page << 8)).dx; }

std::uint8_t TextAt(int row, int column, int byte = 0) {
  return MemRead(0xB800, std::uint16_t(2 * (row * 80 + column) + byte));
}

// ---- mode sets ----

struct ModeCase {
  const char* name;
  std::uint8_t mode, columns, rowsLessOne, charHeight;
  bool text, linear;
  std::uint8_t paletteRegister6, paletteRegister15;
  std::array<std::uint8_t, 3> dacEntry14h;
};

class ModeSetTest : public ::testing::TestWithParam<ModeCase> {
 protected:
  void SetUp() override { Boot(); }

  // Leaves the adapter far from any mode's defaults.
  static void Disarrange() {
    SetMode(0x12);
    WriteIndexed(kSequencer, 0x02, 0x01);
    for (auto [index, value] :
         {std::pair{0x00, 0x0F}, {0x01, 0x0F}, {0x03, 0x18}, {0x05, 0x0A}, {0x08, 0x0F}}) {
      WriteIndexed(kGraphics, std::uint8_t(index), std::uint8_t(value));
    }
    Bios(0x1000, 0x3F06);
    Bios(0x1000, 0x0011);
    Bios(0x1010, 0x14, 0x0203, 0x0100);
    for (std::uint16_t offset : {0, 1, 4000, 38399}) MemWrite(0xA000, offset, 0x5A);
    for (std::uint16_t offset : {0, 1, 3998}) MemWrite(0xB800, offset, 0x5A);
    SetCursor(3, 4);
  }
};

TEST_P(ModeSetTest, ResetsRegistersPaletteDacMemoryAndBiosData) {
  const ModeCase& c = GetParam();
  Disarrange();
  SetMode(c.mode);

  EXPECT_EQ(ReadIndexed(kSequencer, 0x02), 0x0F);
  for (std::uint8_t index : {0x00, 0x01, 0x03}) EXPECT_EQ(ReadIndexed(kGraphics, index), 0);
  EXPECT_EQ(ReadIndexed(kGraphics, 0x05) & 0x0B, 0);  // write mode 0, read mode 0
  EXPECT_EQ(ReadIndexed(kGraphics, 0x08), 0xFF);

  const auto palette = ReadPaletteTable();
  EXPECT_EQ(palette[6], c.paletteRegister6);
  EXPECT_EQ(palette[15], c.paletteRegister15);
  EXPECT_EQ(palette[16], 0);  // overscan
  EXPECT_EQ(DacEntry(0x01), (std::array<std::uint8_t, 3>{0, 0, 42}));
  EXPECT_EQ(DacEntry(0x14), c.dacEntry14h);

  EXPECT_EQ(BiosByte(platform::kBiosVideoMode), c.mode);
  EXPECT_EQ(BiosWord(0x4A), c.columns);
  EXPECT_EQ(BiosByte(0x84), c.rowsLessOne);
  EXPECT_EQ(BiosWord(0x85), c.charHeight);
  EXPECT_EQ(BiosWord(platform::kBiosCrtBasePort), 0x3D4);
  EXPECT_EQ(BiosByte(0x62), 0);
  EXPECT_EQ(CursorOf(), 0);

  const Registers mode = Bios(0x0F00);
  EXPECT_EQ(mode.al(), c.mode);
  EXPECT_EQ(mode.ah(), c.columns);
  EXPECT_EQ(mode.bh(), 0);

  if (c.text) {
    EXPECT_EQ(TextAt(0, 0), 0x20);
    EXPECT_EQ(TextAt(0, 0, 1), 0x07);
    EXPECT_EQ(TextAt(24, 79, 1), 0x07);
  } else {
    for (std::uint16_t offset : {0, 1, 4000, 38399}) {
      EXPECT_EQ(c.linear ? MemRead(0xA000, offset) : PlanarPixel(80, offset * 8 % 640, offset / 80),
                0)
          << offset;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ModeSetTest,
    ::testing::Values(
        ModeCase{"Text03h", 0x03, 80, 24, 16, true, false, 0x14, 0x3F, {42, 21, 0}},
        ModeCase{"Planar0Dh", 0x0D, 40, 24, 8, false, false, 0x14, 0x3F, {42, 21, 0}},
        ModeCase{"Planar10h", 0x10, 80, 24, 14, false, false, 0x14, 0x3F, {42, 21, 0}},
        ModeCase{"Mono11h", 0x11, 80, 29, 16, false, false, 0x3F, 0x3F, {42, 21, 0}},
        ModeCase{"Planar12h", 0x12, 80, 29, 16, false, false, 0x14, 0x3F, {42, 21, 0}},
        ModeCase{"Linear13h", 0x13, 40, 24, 8, false, true, 0x06, 0x0F, {14, 14, 14}}),
    [](const auto& info) { return info.param.name; });

TEST(ModeSetTest, BitSevenKeepsTheMemoryAndUnknownModesChangeNothing) {
  Boot();
  SetMode(0x12);
  MemWrite(0xA000, 100, 0xC3);
  SetMode(0x92);
  EXPECT_EQ(MemRead(0xA000, 100), 0xC3);
  EXPECT_EQ(BiosByte(platform::kBiosVideoMode), 0x12);
  SetMode(0x6A);
  EXPECT_EQ(BiosByte(platform::kBiosVideoMode), 0x12);
  EXPECT_EQ(MemRead(0xA000, 100), 0xC3);
}

TEST(ModeSetTest, StandardDacHoldsGreysAndHueRamps) {
  Boot();
  SetMode(0x13);
  EXPECT_EQ(DacEntry(0x10), (std::array<std::uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(DacEntry(0x1F), (std::array<std::uint8_t, 3>{63, 63, 63}));
  EXPECT_EQ(DacEntry(0x20), (std::array<std::uint8_t, 3>{0, 0, 63}));   // blue
  EXPECT_EQ(DacEntry(0x24), (std::array<std::uint8_t, 3>{63, 0, 63}));  // magenta
  EXPECT_EQ(DacEntry(0x28), (std::array<std::uint8_t, 3>{63, 0, 0}));   // red
  EXPECT_EQ(DacEntry(0x2C), (std::array<std::uint8_t, 3>{63, 63, 0}));  // yellow
  EXPECT_EQ(DacEntry(0x30), (std::array<std::uint8_t, 3>{0, 63, 0}));   // green
  EXPECT_EQ(DacEntry(0x34), (std::array<std::uint8_t, 3>{0, 63, 63}));  // cyan
  EXPECT_EQ(DacEntry(0x68), (std::array<std::uint8_t, 3>{0, 0, 28}));   // the darker ramps
  EXPECT_EQ(DacEntry(0x70), (std::array<std::uint8_t, 3>{28, 0, 0}));
  EXPECT_EQ(DacEntry(0xF7), (std::array<std::uint8_t, 3>{11, 12, 16}));
  EXPECT_EQ(DacEntry(0xFF), (std::array<std::uint8_t, 3>{0, 0, 0}));
}

// ---- palette functions ----

TEST(PaletteTest, SetAndReadOneRegisterAndTheOverscan) {
  Boot();
  SetMode(0x12);
  Bios(0x1000, 0x2A05);
  EXPECT_EQ(Bios(0x1007, 0x0005).bh(), 0x2A);
  Bios(0x1000, 0x0911);
  EXPECT_EQ(ReadPaletteTable()[16], 0x09);
}

TEST(PaletteTest, AllRegistersRoundTrip) {
  Boot();
  SetMode(0x12);
  std::array<std::uint8_t, 17> table;
  for (int i = 0; i < 17; ++i) table[i] = std::uint8_t(63 - 2 * i);
  Bios(0x1002, 0, 0, 0, table.data());
  EXPECT_EQ(ReadPaletteTable(), table);
}

TEST(PaletteTest, OneDacEntryIsSixBitsPerComponent) {
  Boot();
  Bios(0x1010, 0x0033, 0x1F7F, 0x2A00);  // red 2Ah, green 1Fh, blue 7Fh
  EXPECT_EQ(DacEntry(0x33), (std::array<std::uint8_t, 3>{0x2A, 0x1F, 0x3F}));
}

TEST(PaletteTest, DacBlocksRoundTripAndStopAtTheLastEntry) {
  Boot();
  std::vector<std::uint8_t> colours(768);
  for (int i = 0; i < 768; ++i) colours[i] = std::uint8_t(i * 5 % 64);
  Bios(0x1012, 0, 256, 0, colours.data());
  std::vector<std::uint8_t> back(768);
  Bios(0x1017, 0, 256, 0, back.data());
  EXPECT_EQ(back, colours);

  std::vector<std::uint8_t> tail(16 * 3, 0x21);  // 16 colours from 250: only 250–255 exist
  Bios(0x1012, 250, 16, 0, tail.data());
  EXPECT_EQ(DacEntry(255), (std::array<std::uint8_t, 3>{0x21, 0x21, 0x21}));
  EXPECT_EQ(DacEntry(0), (std::array<std::uint8_t, 3>{colours[0], colours[1], colours[2]}));
}

TEST(PaletteTest, BlinkingSwitchTogglesTheAttributeModeBit) {
  Boot();
  auto modeControl = [] {
    PortIn(0x3DA);
    PortOut(0x3C0, 0x30);
    return PortIn(0x3C1);
  };
  EXPECT_TRUE(modeControl() & 0x08);
  Bios(0x1003, 0x0000);
  EXPECT_FALSE(modeControl() & 0x08);
  Bios(0x1003, 0x0001);
  EXPECT_TRUE(modeControl() & 0x08);
}

// ---- cursor and pages ----

TEST(CursorTest, ShapeAndPositionReadBack) {
  Boot();
  EXPECT_EQ(Bios(0x0300).cx, 0x0D0E);
  Bios(0x0100, 0, 0x200E);
  EXPECT_EQ(Bios(0x0300).cx, 0x200E);
  EXPECT_EQ(ReadIndexed(kCrtc, 0x0A), 0x20);
  Bios(0x0100, 0, 0x0D0E);

  SetCursor(5, 10);
  EXPECT_EQ(CursorOf(), 0x050A);
  const int location = ReadIndexed(kCrtc, 0x0E) << 8 | ReadIndexed(kCrtc, 0x0F);
  EXPECT_EQ(location, 5 * 80 + 10);
  SetCursor(2, 3, 1);  // another page: the hardware cursor stays
  EXPECT_EQ(CursorOf(1), 0x0203);
  EXPECT_EQ(ReadIndexed(kCrtc, 0x0F), (5 * 80 + 10) & 0xFF);
}

TEST(CursorTest, SelectPageMovesTheStartAddress) {
  Boot();
  SetCursor(1, 1, 1);
  Bios(0x0501);
  EXPECT_EQ(BiosByte(0x62), 1);
  EXPECT_EQ(BiosWord(0x4E), 0x1000);
  EXPECT_EQ(ReadIndexed(kCrtc, 0x0C) << 8 | ReadIndexed(kCrtc, 0x0D), 0x0800);
  EXPECT_EQ(ReadIndexed(kCrtc, 0x0E) << 8 | ReadIndexed(kCrtc, 0x0F), 0x0800 + 81);
  Bios(0x0500);
  EXPECT_EQ(ReadIndexed(kCrtc, 0x0C) << 8 | ReadIndexed(kCrtc, 0x0D), 0);
  Bios(0x0508);  // there are 8 pages
  EXPECT_EQ(BiosByte(0x62), 0);
}

// ---- user font ----

TEST(UserFontTest, LoadsIntoBlockZeroUntilTheNextModeSet) {
  Boot();
  std::vector<std::uint8_t> font(256 * 16);
  for (std::size_t i = 0; i < font.size(); ++i) font[i] = std::uint8_t(i * 13 + 7);
  Bios(0x1110, 0x1000, 256, 0, font.data());
  const auto& loaded = platform::VgaMemory().font;
  for (int c : {0, 0x41, 0xFF}) {
    for (int row = 0; row < 16; ++row) {
      ASSERT_EQ(loaded[c * 32 + row], font[c * 16 + row]) << c << "/" << row;
    }
  }
  SetMode(0x03);
  for (int c : {0, 0x41, 0xFF}) {
    for (int row = 0; row < 16; ++row) {
      ASSERT_EQ(loaded[c * 32 + row], platform::BiosFont8x16[c * 16 + row]) << c << "/" << row;
    }
  }
}

TEST(UserFontTest, PartialLoadsStayInsideTheBlock) {
  Boot();
  std::vector<std::uint8_t> glyphs(10 * 8, 0xFF);
  Bios(0x1110, 0x0800, 10, 250, glyphs.data());  // 8-row glyphs from 250: only 250–255 exist
  const auto& loaded = platform::VgaMemory().font;
  EXPECT_EQ(loaded[255 * 32 + 7], 0xFF);
  EXPECT_EQ(loaded[255 * 32 + 8], 0x00);  // rows past the glyph height are blank
  EXPECT_EQ(loaded[249 * 32 + 5], platform::BiosFont8x16[249 * 16 + 5]);
  Bios(0x1110, 0x1000, 256, 0, nullptr);  // no table: nothing happens
  EXPECT_EQ(loaded[0x41 * 32 + 5], platform::BiosFont8x16[0x41 * 16 + 5]);
}

// ---- characters in text modes ----

class TextCharacterTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot(); }
  static void Teletype(const char* text) {
    for (const char* c = text; *c; ++c) Bios(std::uint16_t(0x0E00 | std::uint8_t(*c)));
  }
};

TEST_F(TextCharacterTest, TeletypeWritesCharactersAndFollowsControlCodes) {
  MemWrite(0xB800, 1, 0x1E);
  Teletype("AB\bC\r\nD\a");
  EXPECT_EQ(TextAt(0, 0), 'A');
  EXPECT_EQ(TextAt(0, 0, 1), 0x1E);  // the attribute stays
  EXPECT_EQ(TextAt(0, 1), 'C');
  EXPECT_EQ(TextAt(1, 0), 'D');
  EXPECT_EQ(CursorOf(), 0x0101);
  SetCursor(0, 79);
  Teletype("E");
  EXPECT_EQ(TextAt(0, 79), 'E');
  EXPECT_EQ(CursorOf(), 0x0100);
}

TEST_F(TextCharacterTest, TeletypeScrollsAtTheBottom) {
  SetCursor(0, 0);
  Teletype("top");
  SetCursor(24, 0);
  MemWrite(0xB800, 24 * 160 + 1, 0x4F);
  Teletype("Z\n");
  EXPECT_EQ(TextAt(23, 0), 'Z');
  EXPECT_EQ(TextAt(0, 0), 0x20);
  EXPECT_EQ(TextAt(24, 0), 0x20);
  EXPECT_EQ(TextAt(24, 0, 1), 0x07);  // the attribute found at the cursor
  EXPECT_EQ(CursorOf(), 0x1801);
}

TEST_F(TextCharacterTest, WriteAndReadCharacterAndAttribute) {
  SetCursor(4, 6);
  Bios(0x0951, 0x004E, 3);
  EXPECT_EQ(TextAt(4, 6), 'Q');
  EXPECT_EQ(TextAt(4, 8), 'Q');
  EXPECT_EQ(TextAt(4, 9), 0x20);
  EXPECT_EQ(CursorOf(), 0x0406);
  EXPECT_EQ(Bios(0x0800).ax, 0x4E51);
}

TEST_F(TextCharacterTest, ScrollMovesOnlyTheWindowAndBlanksInTheGivenAttribute) {
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) {
      MemWrite(0xB800, std::uint16_t(2 * (row * 80 + column)), std::uint8_t('A' + row));
    }
  }
  Bios(0x0702, 0x1E00, 0x050A, 0x0714);  // rows 5–7, columns 10–20, down by 2
  EXPECT_EQ(TextAt(7, 10), 'A' + 5);
  EXPECT_EQ(TextAt(7, 20), 'A' + 5);
  EXPECT_EQ(TextAt(5, 15), 0x20);
  EXPECT_EQ(TextAt(6, 15, 1), 0x1E);
  EXPECT_EQ(TextAt(7, 21), 'A' + 7);
  EXPECT_EQ(TextAt(8, 10), 'A' + 8);

  Bios(0x0601, 0x7000, 0x0000, 0x18FF);  // the whole screen up by 1 (columns cut at 79)
  EXPECT_EQ(TextAt(0, 0), 'A' + 1);
  EXPECT_EQ(TextAt(24, 79), 0x20);
  EXPECT_EQ(TextAt(24, 79, 1), 0x70);

  Bios(0x0600, 0x1700, 0x0000, 0x184F);  // 0 lines: the window cleared
  EXPECT_EQ(TextAt(12, 40), 0x20);
  EXPECT_EQ(TextAt(12, 40, 1), 0x17);
}

// ---- characters on graphics screens ----

struct GlyphModeCase {
  const char* name;
  std::uint8_t mode;
  int width, charHeight, rows;
  bool linear;
};

class GraphicsTeletypeTest : public ::testing::TestWithParam<GlyphModeCase> {
 protected:
  void SetUp() override {
    Boot();
    SetMode(GetParam().mode);
  }
  static std::uint8_t PixelAt(int x, int y) {
    const GlyphModeCase& c = GetParam();
    return c.linear ? MemRead(0xA000, std::uint16_t(y * c.width + x))
                    : PlanarPixel(c.width / 8, x, y);
  }
  // Compares the cell at (row, column) with `character` drawn in `colour` on 0.
  static void ExpectGlyph(int row, int column, std::uint8_t character, std::uint8_t colour) {
    const GlyphModeCase& c = GetParam();
    for (int line = 0; line < c.charHeight; ++line) {
      const std::uint8_t bits = platform::BiosGlyphRow(character, line, c.charHeight);
      for (int x = 0; x < 8; ++x) {
        ASSERT_EQ(PixelAt(column * 8 + x, row * c.charHeight + line),
                  (bits & (0x80 >> x)) ? colour : 0)
            << "line " << line << " x " << x;
      }
    }
  }
};

TEST_P(GraphicsTeletypeTest, DrawsTheBiosGlyphInTheColour) {
  SetCursor(2, 3);
  Bios(0x0E41, 0x000E);
  ExpectGlyph(2, 3, 'A', 0x0E);
  EXPECT_EQ(CursorOf(), 0x0204);
  SetCursor(2, 3);
  EXPECT_EQ(Bios(0x0800).al(), 'A');
}

TEST_P(GraphicsTeletypeTest, ScrollsTheGlyphsUpAtTheBottom) {
  const GlyphModeCase& c = GetParam();
  SetCursor(std::uint8_t(c.rows - 1), 0);
  Bios(0x0E58, 0x0009);
  Bios(0x0E0A, 0x0009);
  ExpectGlyph(c.rows - 2, 0, 'X', 0x09);
  ExpectGlyph(c.rows - 1, 0, ' ', 0x09);
}

INSTANTIATE_TEST_SUITE_P(Modes, GraphicsTeletypeTest,
                         ::testing::Values(GlyphModeCase{"Mode0Dh", 0x0D, 320, 8, 25, false},
                                           GlyphModeCase{"Mode10h", 0x10, 640, 14, 25, false},
                                           GlyphModeCase{"Mode12h", 0x12, 640, 16, 30, false},
                                           GlyphModeCase{"Mode13h", 0x13, 320, 8, 25, true}),
                         [](const auto& info) { return info.param.name; });

TEST(GraphicsCharacterTest, BitSevenCombinesByExclusiveOr) {
  Boot();
  SetMode(0x12);
  SetCursor(0, 0);
  Bios(0x0941, 0x000C, 1);
  Bios(0x0941, 0x008C, 1);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) ASSERT_EQ(PlanarPixel(80, x, y), 0);
  }
  Bios(0x0941, 0x0003, 1);
  Bios(0x0900 | 0xDB, 0x0085, 1);  // a full block in colour 5, XORed over 'A' in colour 3
  const std::uint8_t bits = platform::BiosFont8x16[0x41 * 16 + 8];
  for (int x = 0; x < 8; ++x) EXPECT_EQ(PlanarPixel(80, x, 8), (bits & (0x80 >> x)) ? 6 : 5);
}

// ---- adapter answers ----

TEST(AdapterAnswerTest, VgaAnswersBothAdapterTests) {
  Boot(Adapter::Vga);
  const Registers ega = Bios(0x1200, 0x0010);
  EXPECT_EQ(ega.bl(), 0x03);
  EXPECT_EQ(ega.bh(), 0x00);
  const Registers combination = Bios(0x1A00);
  EXPECT_EQ(combination.al(), 0x1A);
  EXPECT_EQ(combination.bl(), 0x08);
}

TEST(AdapterAnswerTest, EgaHasNoDisplayCombinationNoDacAndNoVgaModes) {
  Boot(Adapter::Ega);
  EXPECT_EQ(Bios(0x1200, 0x0010).bl(), 0x03);
  const Registers combination = Bios(0x1A00, 0x1234);
  EXPECT_EQ(combination.al(), 0x00);
  EXPECT_EQ(combination.bx, 0x1234);
  for (std::uint8_t mode : {0x11, 0x12, 0x13}) {
    SetMode(mode);
    EXPECT_EQ(BiosByte(platform::kBiosVideoMode), 0x03) << int(mode);
  }
  SetMode(0x10);
  EXPECT_EQ(BiosByte(platform::kBiosVideoMode), 0x10);
  EXPECT_EQ(PortIn(0x3C9), 0xFF);
  EXPECT_EQ(Bios(0x1015, 0x0001, 0x5555, 0x5500).cx, 0x5555);
  Bios(0x1000, 0x1406);
  EXPECT_EQ(Bios(0x1007, 0x0006).bh(), 0x14);
}

TEST(AdapterAnswerTest, HerculesStartsInMonochromeTextWithoutVgaPortsOrAnswers) {
  Boot(Adapter::Hercules);
  EXPECT_EQ(BiosByte(platform::kBiosVideoMode), 0x07);
  EXPECT_EQ(BiosWord(platform::kBiosCrtBasePort), 0x3B4);
  EXPECT_EQ(Bios(0x1200, 0x0010).bl(), 0x10);
  EXPECT_EQ(Bios(0x1A00).al(), 0x00);
  for (std::uint16_t port : {0x3C5, 0x3C9, 0x3CF, 0x3D5, 0x3DA}) EXPECT_EQ(PortIn(port), 0xFF);
  SetMode(0x03);
  EXPECT_EQ(BiosByte(platform::kBiosVideoMode), 0x07);
  Bios(0x0E48);
  EXPECT_EQ(MemRead(0xB000, 0), 'H');
  EXPECT_EQ(MemRead(0xB000, 1), 0x07);
  EXPECT_EQ(CursorOf(), 0x0001);
}

TEST(AdapterAnswerTest, WithoutAnAdapterNothingAnswers) {
  Boot(Adapter::None);
  for (std::uint16_t ax : {0x0F00, 0x1A00, 0x1200, 0x0003}) {
    EXPECT_EQ(Bios(ax, 0x0010).ax, ax);
    EXPECT_EQ(Bios(ax, 0x0010).bx, 0x0010);
  }
  EXPECT_EQ(PortIn(0x3DA), 0xFF);
}

}  // namespace
