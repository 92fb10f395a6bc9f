// The PCX viewer on each adapter path, against pictures encoded here and decoded independently.

#include "pictures/pcx_viewer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/pcx_display.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/machine_reset.h"
#include "platform/runtime/runtime.h"
#include "support/test_machine.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::Adapter;

// A picture as the encoder takes it: one byte per pixel (a colour index), `width` × `height`.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  std::array<std::uint8_t, 48> headerPalette{};
  Bytes palette256 = Bytes(768);  // 8-bit components
  std::uint8_t at(int x, int y) const { return pixels[y * width + x]; }
};

Picture MakePicture(int width, int height, int colours) {
  Picture picture{width, height, std::vector<std::uint8_t>(width * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.pixels[y * width + x] = std::uint8_t(((x / 7) + (y / 5) * 3 + (x * y) % 3) % colours);
    }
  }
  for (int i = 0; i < 48; ++i) picture.headerPalette[i] = std::uint8_t(i * 5 + 3);
  for (int i = 0; i < 768; ++i) picture.palette256[i] = std::uint8_t(255 - i % 256);
  return picture;
}

void PutWord(Bytes& header, int offset, std::uint16_t value) {
  header[offset] = std::uint8_t(value);
  header[offset + 1] = std::uint8_t(value >> 8);
}

// PCX run-length code of one plane line; runs never cross the line's end.
void EncodeLine(Bytes& out, const Bytes& line) {
  for (std::size_t i = 0; i < line.size();) {
    std::size_t run = 1;
    while (i + run < line.size() && line[i + run] == line[i] && run < 63) ++run;
    if (run > 1 || line[i] >= 0xC0) out.push_back(std::uint8_t(0xC0 | run));
    out.push_back(line[i]);
    i += run;
  }
}

Bytes Header(int bitsPerPixel, int planes, int width, int height, int bytesPerLine) {
  Bytes header(128);
  header[0] = 0x0A;
  header[1] = 5;
  header[2] = 1;
  header[3] = std::uint8_t(bitsPerPixel);
  PutWord(header, 8, std::uint16_t(width - 1));
  PutWord(header, 10, std::uint16_t(height - 1));
  header[65] = std::uint8_t(planes);
  PutWord(header, 66, std::uint16_t(bytesPerLine));
  return header;
}

Bytes Encode256(const Picture& picture) {
  Bytes file = Header(8, 1, picture.width, picture.height, picture.width);
  for (int y = 0; y < picture.height; ++y) {
    EncodeLine(file, Bytes(picture.pixels.begin() + y * picture.width,
                           picture.pixels.begin() + (y + 1) * picture.width));
  }
  file.push_back(0x0C);
  file.insert(file.end(), picture.palette256.begin(), picture.palette256.end());
  return file;
}

Bytes Encode16(const Picture& picture) {
  int bytesPerLine = (picture.width + 7) / 8;
  Bytes file = Header(1, 4, picture.width, picture.height, bytesPerLine);
  std::copy(picture.headerPalette.begin(), picture.headerPalette.end(), file.begin() + 16);
  for (int y = 0; y < picture.height; ++y) {
    for (int plane = 0; plane < 4; ++plane) {
      Bytes line(bytesPerLine);
      for (int x = 0; x < picture.width; ++x) {
        if (picture.at(x, y) & (1 << plane)) line[x / 8] |= std::uint8_t(0x80 >> (x % 8));
      }
      EncodeLine(file, line);
    }
  }
  return file;
}

class PcxViewerTest : public support::TestMachine {
 protected:
  static void Boot(Adapter adapter) { Restart(WithAdapter(adapter)); }

  // Shows the file with a key already waiting; returns the exit code of a stop, or -1.
  int Show(const Bytes& file, Adapter adapter = Adapter::Vga) {
    Boot(adapter);
    platform::MountMemory({{"pic.pcx", file}});
    platform::PushKey(' ', 0x39);
    const support::Stop stop = support::CatchStop([] { pictures::ShowPcx("PIC.PCX"); });
    output = stop.output;
    return stop.stopped ? stop.exitCode : -1;
  }

  std::string output;  // what the program handed over in the last Show

  static std::uint8_t PlanarPixel(int x, int y) {
    std::uint8_t colour = 0;
    for (int plane = 0; plane < 4; ++plane) {
      platform::PortOut(0x3CE, 4);
      platform::PortOut(0x3CF, std::uint8_t(plane));
      std::uint8_t byte = platform::MemRead(0xA000, std::uint16_t(80 * y + x / 8));
      if (byte & (0x80 >> (x % 8))) colour |= std::uint8_t(1 << plane);
    }
    return colour;
  }

  static Bytes DacEntry(int index) {
    platform::PortOut(0x3C7, std::uint8_t(index));
    return {platform::PortIn(0x3C9), platform::PortIn(0x3C9), platform::PortIn(0x3C9)};
  }

  static bool HerculesLit(int column, int row) {
    std::uint8_t byte =
        platform::MemRead(0xB000, std::uint16_t(0x2000 * (row % 4) + 90 * (row / 4) + column / 8));
    return byte & (0x80 >> (column % 8));
  }
};

struct RefusalCase {
  const char* name;
  int bitsPerPixel, planes;
  Adapter adapter;
  const char* message;  // UTF-8
};

class PcxRefusalTest : public PcxViewerTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(PcxRefusalTest, StopsWithItsMessage) {
  const RefusalCase& c = GetParam();
  Bytes file = Header(c.bitsPerPixel, c.planes, 16, 16, 16);
  file.resize(2000, 0);
  int exitCode = Show(file, c.adapter);
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(output.find(c.message), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, PcxRefusalTest,
    ::testing::Values(
        RefusalCase{"TrueColour", 8, 3, Adapter::Vga,
                    "Nicht unterstütztes PCX-Format: 8 Bit pro Pixel, 3 Farbebenen!"},
        RefusalCase{"BlackAndWhite", 1, 1, Adapter::Vga,
                    "Nicht unterstütztes PCX-Format: 1 Bit pro Pixel, 1 Farbebenen!"},
        RefusalCase{"Colours256OnEga", 8, 1, Adapter::Ega,
                    "Ein 256-Farb-Bild kann dieses Programm auf einer EGA-Karte leider nicht "
                    "zeigen!"},
        RefusalCase{"Colours16WithoutAdapter", 1, 4, Adapter::None,
                    "Dieses Programm kann auf Ihrer Grafikkarte keine PCX-Grafiken ausgeben!"},
        RefusalCase{"Colours256WithoutAdapter", 8, 1, Adapter::None,
                    "Dieses Programm kann auf Ihrer Grafikkarte keine PCX-Grafiken ausgeben!"}),
    [](const auto& info) { return info.param.name; });

TEST_F(PcxViewerTest, ShortFileStopsWithTheReadErrorLines) {
  int exitCode = Show(Bytes(100, 0));
  EXPECT_EQ(exitCode, 1);
  EXPECT_NE(output.find("Fehler beim Lesen von PIC.PCX"), std::string::npos) << output;
  EXPECT_NE(output.find("Programm abgebrochen!"), std::string::npos) << output;
}

TEST_F(PcxViewerTest, MissingFileEndsWithRuntimeError2) {
  Boot(Adapter::Vga);
  platform::MountMemory({});
  try {
    pictures::ShowPcx("NONE.PCX");
    FAIL();
  } catch (const platform::ProgramStop& stop) {
    EXPECT_EQ(stop.exitCode, 2);
  }
}

TEST_F(PcxViewerTest, Colours256FileShorterThanItsPaletteEndsWithReadError) {
  Bytes file = Header(8, 1, 16, 16, 16);
  file.resize(600, 0);
  EXPECT_EQ(Show(file), platform::kErrorDiskRead);
}

TEST_F(PcxViewerTest, Vga256FillsMode13hAndConsumesTheKey) {
  Picture picture = MakePicture(320, 200, 256);
  ASSERT_EQ(Show(Encode256(picture)), -1);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(platform::MemRead(0xA000, std::uint16_t(320 * y + x)), picture.at(x, y))
          << x << "," << y;
    }
  }
  for (int colour : {0, 1, 128, 255}) {
    const std::uint8_t* rgb = &picture.palette256[3 * colour];
    EXPECT_EQ(DacEntry(colour), (Bytes{std::uint8_t(rgb[0] >> 2), std::uint8_t(rgb[1] >> 2),
                                       std::uint8_t(rgb[2] >> 2)}));
  }
  EXPECT_FALSE(platform::KeyPressed());
}

TEST_F(PcxViewerTest, Vga256WiderAndTallerThanTheScreenShowsItsTopLeft) {
  Picture picture = MakePicture(400, 260, 256);
  ASSERT_EQ(Show(Encode256(picture)), -1);
  for (int y : {0, 100, 199}) {
    for (int x : {0, 160, 319}) {
      EXPECT_EQ(platform::MemRead(0xA000, std::uint16_t(320 * y + x)), picture.at(x, y));
    }
  }
}

TEST_F(PcxViewerTest, YmaxBelowYminDrawsTheRowLimit) {
  Picture picture = MakePicture(320, 200, 256);
  Bytes file = Encode256(picture);
  PutWord(file, 6, 10);  // Ymin 10, Ymax 9
  PutWord(file, 10, 9);
  ASSERT_EQ(Show(file), -1);
  EXPECT_EQ(platform::MemRead(0xA000, 320 * 199 + 5), picture.at(5, 199));
}

TEST_F(PcxViewerTest, CodeC0ConsumesItsValueAndDrawsNothing) {
  Bytes file = Header(8, 1, 4, 1, 4);
  for (std::uint8_t b : {0xC0, 0x55, 0x01, 0xC0, 0x66, 0x02, 0x03, 0x04}) file.push_back(b);
  file.push_back(0x0C);
  file.resize(file.size() + 768, 0);
  ASSERT_EQ(Show(file), -1);
  EXPECT_EQ(platform::MemRead(0xA000, 0), 0x01);
  EXPECT_EQ(platform::MemRead(0xA000, 1), 0x02);
  EXPECT_EQ(platform::MemRead(0xA000, 3), 0x04);
}

TEST_F(PcxViewerTest, Vga16DrawsPlanesAndMapsColoursThroughTheAttributePalette) {
  Picture picture = MakePicture(640, 480, 16);
  ASSERT_EQ(Show(Encode16(picture)), -1);
  for (int y : {0, 1, 240, 479}) {
    for (int x : {0, 7, 8, 333, 639})
      EXPECT_EQ(PlanarPixel(x, y), picture.at(x, y)) << x << "," << y;
  }
  // The BIOS default attribute palette sends colour 6 to register 14h and 8–15 to 38h–3Fh.
  auto expected = [&](int colour) {
    const std::uint8_t* rgb = &picture.headerPalette[3 * colour];
    return Bytes{std::uint8_t(rgb[0] >> 2), std::uint8_t(rgb[1] >> 2), std::uint8_t(rgb[2] >> 2)};
  };
  EXPECT_EQ(DacEntry(0x14), expected(6));
  EXPECT_EQ(DacEntry(0x01), expected(1));
  for (int colour = 8; colour < 16; ++colour) EXPECT_EQ(DacEntry(0x30 + colour), expected(colour));
}

TEST_F(PcxViewerTest, Ega16UsesMode10hAndEgaPaletteRegisters) {
  Picture picture = MakePicture(640, 350, 16);
  picture.headerPalette[18] = 170;
  picture.headerPalette[19] = 85;
  picture.headerPalette[20] = 0;
  ASSERT_EQ(Show(Encode16(picture), Adapter::Ega), -1);
  EXPECT_EQ(platform::MemRead(platform::kBiosDataSegment, platform::kBiosVideoMode), 0x10);
  EXPECT_EQ(PlanarPixel(100, 349), picture.at(100, 349));
  platform::Registers regs;
  regs.ax = 0x1007;
  regs.setBl(6);
  platform::Intr(0x10, regs);
  EXPECT_EQ(regs.bh(), 0x14);
}

struct EgaColourCase {
  std::uint8_t red, green, blue, expected;
};

class EgaColourTest : public ::testing::TestWithParam<EgaColourCase> {};

TEST_P(EgaColourTest, QuantisesEachComponent) {
  const EgaColourCase& c = GetParam();
  EXPECT_EQ(pictures::EgaColour(c.red, c.green, c.blue), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, EgaColourTest,
    ::testing::Values(EgaColourCase{0, 0, 0, 0x00}, EgaColourCase{170, 85, 0, 0x14},
                      EgaColourCase{85, 85, 85, 0x38}, EgaColourCase{255, 255, 255, 0x3F},
                      EgaColourCase{14, 15, 95, 0x18}, EgaColourCase{96, 175, 176, 0x0F}));

// The weighted sum 0.30 R + 0.58 G + 0.11 B rounded with halves up, against a long double
// computation: its sums are whole hundredths, so a true half sits within a rounding error of .5
// and any other sum at least 0.01 away; a nudge of 10⁻⁶ takes the halves up. Every grey and
// primary level, and a grid through the whole colour cube.
TEST(GreyLevelTest, WeighsAndRoundsHalvesUpOverTheColourCube) {
  const auto Expected = [](int r, int g, int b) {
    return int(std::floor(0.30L * r + 0.58L * g + 0.11L * b + 0.5L + 1e-6L));
  };
  const auto Check = [&](int r, int g, int b) {
    ASSERT_EQ(pictures::GreyLevel(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)),
              Expected(r, g, b))
        << r << ", " << g << ", " << b;
  };
  for (int v = 0; v < 256; ++v) {
    Check(v, v, v);
    Check(v, 0, 0);
    Check(0, v, 0);
    Check(0, 0, v);
  }
  for (int r = 0; r < 256; r += 5) {
    for (int g = 0; g < 256; g += 3) {
      for (int b = 0; b < 256; b += 7) Check(r, g, b);
    }
  }
  EXPECT_EQ(pictures::GreyLevel(255, 255, 255), 252);
  EXPECT_EQ(pictures::GreyLevel(0, 25, 0), 15);   // 14.5
  EXPECT_EQ(pictures::GreyLevel(0, 35, 20), 23);  // 22.5
}

TEST_F(PcxViewerTest, Hercules16LightsByGreyLevel) {
  Picture picture = MakePicture(640, 348, 16);
  for (int y = 0; y < 348; ++y) {
    for (int x = 0; x < 640; ++x) picture.pixels[y * 640 + x] = x < 320 ? 0 : (x < 480 ? 1 : 2);
  }
  picture.headerPalette.fill(0);
  for (int i = 3; i < 6; ++i) picture.headerPalette[i] = 255;  // colour 1 white: the brightest
  for (int i = 6; i < 9; ++i) picture.headerPalette[i] = 128;  // colour 2 about half as bright
  ASSERT_EQ(Show(Encode16(picture), Adapter::Hercules), -1);
  int litBlack = 0, litWhite = 0, litGrey = 0;
  for (int y = 0; y < 348; ++y) {
    for (int x = 0; x < 320; ++x) litBlack += HerculesLit(x, y);
    for (int x = 320; x < 480; ++x) litWhite += HerculesLit(x, y);
    for (int x = 480; x < 640; ++x) litGrey += HerculesLit(x, y);
  }
  EXPECT_EQ(litBlack, 0);
  EXPECT_EQ(litWhite, 160 * 348);
  double share = double(litGrey) / (160 * 348);
  EXPECT_NEAR(share, 127.0 / 252.0, 0.03);
}

TEST_F(PcxViewerTest, Hercules256WithBlackPaletteDrawsNothing) {
  Picture picture = MakePicture(320, 200, 256);
  std::fill(picture.palette256.begin(), picture.palette256.end(), 0);
  ASSERT_EQ(Show(Encode256(picture), Adapter::Hercules), -1);
  for (int offset = 0; offset < 0x8000; ++offset) {
    ASSERT_EQ(platform::MemRead(0xB000, std::uint16_t(offset)), 0) << offset;
  }
}

// Columns past the Hercules screen's 720 are not drawn, but each still draws its random number:
// the dither of every later pixel is the one of the full sequence. The expected screen comes from
// the same never-seeded sequence drawn again after a reset, one number for each of the 800
// columns of each line.
TEST_F(PcxViewerTest, Hercules256ClippedColumnsStillDrawTheirRandomNumbers) {
  constexpr int kWidth = 800, kRows = 4;
  Picture picture = MakePicture(kWidth, kRows, 2);
  std::fill(picture.pixels.begin(), picture.pixels.end(), 1);
  std::fill(picture.palette256.begin(), picture.palette256.end(), 0);
  std::fill_n(picture.palette256.begin() + 3, 3, 128);        // colour 1: grey level 127
  std::fill_n(picture.palette256.begin() + 3 * 255, 3, 255);  // colour 255: the maximum, 252
  ASSERT_EQ(Show(Encode256(picture), Adapter::Hercules), -1);
  std::vector<bool> lit;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < 720; ++column) lit.push_back(HerculesLit(column, row));
  }
  Boot(Adapter::Hercules);
  std::vector<bool> expected;
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kWidth; ++column) {
      const bool on = 127 > platform::Random(252);
      if (column < 720) expected.push_back(on);
    }
  }
  EXPECT_EQ(lit, expected);
}

// Headers that would make a writer leave its memory are drawn only where the screen is.
TEST_F(PcxViewerTest, HugeBytesPerLineStaysInsideEveryBuffer) {
  for (Adapter adapter : {Adapter::Vga, Adapter::Ega, Adapter::Hercules}) {
    for (int bitsPerPixel : {1, 8}) {
      Bytes file = Header(bitsPerPixel, bitsPerPixel == 1 ? 4 : 1, 640, 4, 0xFFFF);
      for (int i = 0; i < 3000; ++i) {
        file.push_back(0xFF);
        file.push_back(0xAA);
      }
      int exitCode = Show(file, adapter);
      EXPECT_TRUE(exitCode == -1 || exitCode == 1) << exitCode;
    }
  }
}

}  // namespace
