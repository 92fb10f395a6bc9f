// The ILBM viewer against pictures built here: an independent encoder makes the file, and the
// screen memory and the DAC are compared with the pixels and colours it was made from.

#include "pictures/ilbm_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/interrupts.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/machine_reset.h"
#include "support/test_machine.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Pixels = std::vector<std::uint8_t>;  // 320 × 200 colour indices
using pictures::IlbmParts;

constexpr int kWidth = 320, kHeight = 200;

void AppendId(Bytes& out, const char* id) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(id[i]));
}

void AppendBigEndian32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

void AppendChunk(Bytes& out, const char* id, const Bytes& data) {
  AppendId(out, id);
  AppendBigEndian32(out, std::uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2) out.push_back(0);
}

// ByteRun1 of one 40-byte plane row: repeats of three or more as runs, the rest as literals;
// `noOps` puts an 80h code byte before every code.
Bytes EncodeByteRun1(const std::uint8_t* row, int length, bool noOps) {
  Bytes out;
  int i = 0;
  while (i < length) {
    if (noOps) out.push_back(0x80);
    int run = 1;
    while (i + run < length && row[i + run] == row[i] && run < 128) ++run;
    if (run >= 3) {
      out.push_back(std::uint8_t(1 - run));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    int literal = 0;
    while (i + literal < length && literal < 128) {
      int ahead = 1;
      while (i + literal + ahead < length && row[i + literal + ahead] == row[i + literal] &&
             ahead < 3)
        ++ahead;
      if (ahead >= 3) break;
      ++literal;
    }
    out.push_back(std::uint8_t(literal - 1));
    out.insert(out.end(), row + i, row + i + literal);
    i += literal;
  }
  return out;
}

Bytes EncodeBody(const Pixels& pixels, bool noOps) {
  Bytes body;
  for (int y = 0; y < kHeight; ++y) {
    for (int plane = 0; plane < 8; ++plane) {
      std::array<std::uint8_t, 40> row{};
      for (int x = 0; x < kWidth; ++x) {
        if (pixels[y * kWidth + x] & (1 << plane)) row[x / 8] |= std::uint8_t(0x80 >> (x % 8));
      }
      Bytes encoded = EncodeByteRun1(row.data(), 40, noOps);
      body.insert(body.end(), encoded.begin(), encoded.end());
    }
  }
  return body;
}

struct IlbmPicture {
  Pixels pixels = Pixels(kWidth * kHeight);
  Bytes cmap = Bytes(768);  // 8-bit components
};

IlbmPicture TestPicture() {
  IlbmPicture picture;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Wide bands (runs) crossed by a fine pattern (literals), every colour index used.
      picture.pixels[y * kWidth + x] =
          std::uint8_t((x / 16 + y / 8 * 20) ^ ((x * 7 + y * 3) % 5 == 0 ? 0x55 : 0));
    }
  }
  for (int i = 0; i < 768; ++i) picture.cmap[i] = std::uint8_t((i * 37) & 0xFF);
  return picture;
}

struct FileOptions {
  bool noOps = false;
  Bytes chunkBeforeBody;  // an extra chunk ("CRNG") between CMAP and BODY
  const char* formType = "ILBM";
};

Bytes MakeIlbmFile(const IlbmPicture& picture, const FileOptions& options = {}) {
  Bytes form;
  AppendId(form, options.formType);
  Bytes bmhd = {0x01, 0x40, 0x00, 0xC8, 0,  0,  0,    0,    8,    0,
                1,    0,    0,    0,    10, 11, 0x01, 0x40, 0x00, 0xC8};
  AppendChunk(form, "BMHD", bmhd);
  AppendChunk(form, "CMAP", picture.cmap);
  if (!options.chunkBeforeBody.empty()) AppendChunk(form, "CRNG", options.chunkBeforeBody);
  AppendChunk(form, "BODY", EncodeBody(picture.pixels, options.noOps));
  Bytes file;
  AppendId(file, "FORM");
  AppendBigEndian32(file, std::uint32_t(form.size()));
  file.insert(file.end(), form.begin(), form.end());
  return file;
}

class IlbmViewerTest : public support::TestMachine {
 protected:
  static void SetMode13h() {
    platform::Registers regs;
    regs.ax = 0x0013;
    platform::Intr(0x10, regs);
  }

  static void ShowOnCurrentScreen(const Bytes& file,
                                  IlbmParts parts = IlbmParts::PictureAndPalette) {
    platform::MountMemory({{"pic.lbm", file}});
    pictures::ShowIlbm("PIC.LBM", parts);
  }

  static void Show(const Bytes& file, IlbmParts parts = IlbmParts::PictureAndPalette) {
    SetMode13h();
    ShowOnCurrentScreen(file, parts);
  }

  static Pixels Screen() {
    Pixels screen(kWidth * kHeight);
    for (int i = 0; i < kWidth * kHeight; ++i)
      screen[i] = platform::MemRead(0xA000, std::uint16_t(i));
    return screen;
  }

  static Bytes Dac() {
    Bytes dac(768);
    platform::PortOut(0x3C7, 0);
    for (auto& component : dac) component = platform::PortIn(0x3C9);
    return dac;
  }

  static Bytes SixBit(const Bytes& eightBit) {
    Bytes result(eightBit.size());
    for (std::size_t i = 0; i < eightBit.size(); ++i) result[i] = eightBit[i] >> 2;
    return result;
  }
};

TEST_F(IlbmViewerTest, ShowsPictureAndPaletteExactly) {
  IlbmPicture picture = TestPicture();
  Show(MakeIlbmFile(picture));
  EXPECT_EQ(Screen(), picture.pixels);
  EXPECT_EQ(Dac(), SixBit(picture.cmap));
}

TEST_F(IlbmViewerTest, PassesOverUnknownChunksAndNoOpCodes) {
  IlbmPicture picture = TestPicture();
  FileOptions options;
  options.noOps = true;
  options.chunkBeforeBody = Bytes(12, 0x11);
  Show(MakeIlbmFile(picture, options));
  EXPECT_EQ(Screen(), picture.pixels);
}

TEST_F(IlbmViewerTest, AnotherFormTypeLeavesTheScreenBlack) {
  IlbmPicture picture = TestPicture();
  FileOptions options;
  options.formType = "PBM ";
  Show(MakeIlbmFile(picture, options));
  EXPECT_EQ(Screen(), Pixels(kWidth * kHeight, 0));
  EXPECT_EQ(Dac(), Bytes(768, 0));
}

TEST_F(IlbmViewerTest, BodyIdInsideCmapDataIsTakenForTheBody) {
  IlbmPicture picture = TestPicture();
  Bytes file = MakeIlbmFile(picture);
  // Put "BODY" at an even offset inside the CMAP data, followed by a body of solid colour 5.
  std::size_t cmapData = 0;
  for (std::size_t i = 0; i + 4 <= file.size(); i += 2) {
    if (std::string(file.begin() + i, file.begin() + i + 4) == "CMAP") {
      cmapData = i + 8;
      break;
    }
  }
  ASSERT_NE(cmapData, 0u);
  std::size_t fake = cmapData + 100;
  for (int i = 0; i < 4; ++i) file[fake + i] = std::uint8_t("BODY"[i]);
  Bytes solid;
  for (int plane = 0; plane < 8; ++plane) {
    solid.push_back(std::uint8_t(1 - 40));
    solid.push_back((5 >> plane) & 1 ? 0xFF : 0x00);
  }
  for (std::size_t i = 0; i < solid.size(); ++i) file[fake + 8 + i] = solid[i];
  Show(file);
  Pixels screen = Screen();
  EXPECT_EQ(Pixels(screen.begin(), screen.begin() + kWidth), Pixels(kWidth, 5));
}

TEST_F(IlbmViewerTest, FlagsChooseWhatIsLoaded) {
  IlbmPicture picture = TestPicture();
  Bytes file = MakeIlbmFile(picture);

  Show(file, IlbmParts::PictureOnly);
  EXPECT_EQ(Screen(), picture.pixels);
  EXPECT_EQ(Dac(), Bytes(768, 0));

  platform::FillMem(0xA000, 0, kWidth * kHeight, 7);
  ShowOnCurrentScreen(file, IlbmParts::PaletteOnly);
  EXPECT_EQ(Screen(), Pixels(kWidth * kHeight, 7));
  EXPECT_EQ(Dac(), SixBit(picture.cmap));
}

// The ids are looked for at even offsets only. A BODY id moved to an odd offset is not found
// (the screen stays as it was, the colours black); a CMAP id at an odd offset before the real
// one is passed over (the real palette is loaded).
TEST_F(IlbmViewerTest, IdsAtOddOffsetsAreNeverFound) {
  IlbmPicture picture = TestPicture();
  const Bytes file = MakeIlbmFile(picture);
  const auto IdAt = [&file](const char* id) {
    for (std::size_t at = 0; at + 4 <= file.size(); at += 2) {
      if (std::equal(id, id + 4, file.begin() + std::ptrdiff_t(at))) return std::ptrdiff_t(at);
    }
    return std::ptrdiff_t(-1);
  };

  Bytes oddBody = file;
  oddBody.insert(oddBody.begin() + IdAt("BODY"), 0x00);
  SetMode13h();
  platform::FillMem(0xA000, 0, kWidth * kHeight, 7);
  ShowOnCurrentScreen(oddBody);
  EXPECT_EQ(Screen(), Pixels(kWidth * kHeight, 7));
  EXPECT_EQ(Dac(), Bytes(768, 0));

  Bytes decoy = {0x00, 'C', 'M', 'A', 'P', 0x00, 0x00, 0x03, 0x00};
  decoy.resize(decoy.size() + 768, 0xFC);
  decoy.push_back(0x00);  // the real chunks stay at even offsets
  Bytes oddCmap = file;
  oddCmap.insert(oddCmap.begin() + IdAt("CMAP"), decoy.begin(), decoy.end());
  Show(oddCmap);
  EXPECT_EQ(Dac(), SixBit(picture.cmap));
  EXPECT_EQ(Screen(), picture.pixels);
}

struct DamagedCase {
  const char* name;
  std::size_t keepBytes;  // the file cut after this many bytes
  bool allIdsKept;        // the five ids survive the cut: the picture is drawn
  int rowsKept;           // rows at the top whose data survive
};

class IlbmDamagedTest : public IlbmViewerTest, public ::testing::WithParamInterface<DamagedCase> {};

// A cut file without all five ids leaves the screen as it was and every colour black; one that
// keeps them is drawn, its missing rows decoded from zero bytes (colour 0), with its palette. No
// cut ends the program, and the file's block goes back to the heap.
TEST_P(IlbmDamagedTest, CutFileShowsWhatItHolds) {
  const DamagedCase& c = GetParam();
  IlbmPicture picture = TestPicture();
  Bytes file = MakeIlbmFile(picture);
  ASSERT_EQ(std::string(file.begin() + 816, file.begin() + 820), "BODY");
  file.resize(std::min(file.size(), c.keepBytes));
  SetMode13h();
  platform::FillMem(0xA000, 0, kWidth * kHeight, 7);
  const std::uint32_t freeBefore = platform::MaxAvail();
  EXPECT_FALSE(support::CatchStop([&] { ShowOnCurrentScreen(file); }).stopped);
  EXPECT_EQ(platform::MaxAvail(), freeBefore);
  const Pixels screen = Screen();
  if (!c.allIdsKept) {
    EXPECT_EQ(screen, Pixels(kWidth * kHeight, 7));
    EXPECT_EQ(Dac(), Bytes(768, 0));
    return;
  }
  EXPECT_EQ(Dac(), SixBit(picture.cmap));
  const auto kept = std::ptrdiff_t(c.rowsKept) * kWidth;
  EXPECT_EQ(Pixels(screen.begin(), screen.begin() + kept),
            Pixels(picture.pixels.begin(), picture.pixels.begin() + kept));
  EXPECT_EQ(Pixels(screen.end() - kWidth, screen.end()), Pixels(kWidth, 0));
}

INSTANTIATE_TEST_SUITE_P(Cuts, IlbmDamagedTest,
                         ::testing::Values(DamagedCase{"Empty", 0, false, 0},
                                           DamagedCase{"IdOnly", 4, false, 0},
                                           DamagedCase{"InsideCmap", 60, false, 0},
                                           DamagedCase{"BodyHeaderOnly", 820, true, 0},
                                           DamagedCase{"HalfBody", 20000, true, 1}),
                         [](const auto& info) { return info.param.name; });

TEST_F(IlbmViewerTest, CutBodyLeavesTheMissingRowsAtColourZero) {
  IlbmPicture picture = TestPicture();
  Bytes file = MakeIlbmFile(picture);
  file.resize(file.size() / 2);
  Show(file);
  Pixels screen = Screen();
  EXPECT_EQ(Pixels(screen.end() - kWidth, screen.end()), Pixels(kWidth, 0));
  EXPECT_EQ(Pixels(screen.begin(), screen.begin() + kWidth),
            Pixels(picture.pixels.begin(), picture.pixels.begin() + kWidth));
}

// A picture that does not compress makes a file larger than one heap block can hold; the viewer
// shows the rows held in the block.
TEST_F(IlbmViewerTest, FileLargerThanOneBlockShowsItsFirstRows) {
  IlbmPicture picture = TestPicture();
  std::uint32_t seed = 12345;
  for (auto& pixel : picture.pixels) {
    seed = seed * 1103515245u + 12345u;
    pixel = std::uint8_t(seed >> 24);
  }
  Bytes file = MakeIlbmFile(picture);
  ASSERT_GT(file.size(), 65536u);
  Show(file);
  Pixels screen = Screen();
  EXPECT_EQ(Pixels(screen.begin(), screen.begin() + 100 * kWidth),
            Pixels(picture.pixels.begin(), picture.pixels.begin() + 100 * kWidth));
}

TEST_F(IlbmViewerTest, KeyPressedWhileLoadingStaysQueued) {
  platform::PushKey('x', 0x2D);
  Show(MakeIlbmFile(TestPicture()));
  ASSERT_TRUE(platform::KeyPressed());
  EXPECT_EQ(platform::ReadKey(), 'x');
}

}  // namespace
