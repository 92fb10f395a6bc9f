// The PNG writer (decoded again with libpng and compared pixel by pixel) and the numbered
// screenshot names.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/common/png_writer.h"

namespace {

namespace fs = std::filesystem;

platform::Frame ReadPng(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  platform::Frame frame;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return frame;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return frame;
  frame.width = int(image.width);
  frame.height = int(image.height);
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
    frame.pixels.push_back(std::uint32_t(rgb[i]) << 16 | std::uint32_t(rgb[i + 1]) << 8 |
                           rgb[i + 2]);
  return frame;
}

class PngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("diskmag-png-test-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

// Palettes up to 16 colours are packed four bits a pixel (odd widths end in half a byte), larger
// ones take a byte; pixels that use only 2 or 4 (or 16) of the colours take one or two (or four)
// bits, the file's palette holding only those colours.
struct PaletteCase {
  const char* name;
  int width, height, colours;
  int used;  // how many of the colours the pixels use, spread over the palette
  int depth;
};

class PngPalette : public PngTest, public ::testing::WithParamInterface<PaletteCase> {};

TEST_P(PngPalette, WritesExactColoursAtTheSmallestDepth) {
  const PaletteCase& c = GetParam();
  platform::IndexedFrame frame{.width = c.width, .height = c.height, .pixels = {}, .palette = {}};
  for (int i = 0; i < c.colours; ++i) {
    frame.palette.push_back(std::uint32_t(i * 0x010305 + (i % 7) * 0x230000) & 0xFFFFFF);
  }
  for (int i = 0; i < c.width * c.height; ++i) {
    const int k = (i * 7 + i / c.width) % c.used;
    frame.pixels.push_back(std::uint8_t(c.colours - 1 - k * (c.colours / c.used)));
  }
  const fs::path path = folder_ / (std::string(c.name) + ".png");
  ASSERT_TRUE(host::WritePng(path, frame));
  const platform::Frame back = ReadPng(path);
  const platform::Frame want = platform::RgbFrame(frame);
  EXPECT_EQ(back.width, want.width);
  EXPECT_EQ(back.height, want.height);
  EXPECT_EQ(back.pixels, want.pixels);
  const std::vector<std::uint8_t> png = host::PngBytes(frame);
  ASSERT_GT(png.size(), 25u);
  EXPECT_EQ(png[24], c.depth);  // IHDR's bit depth
}

INSTANTIATE_TEST_SUITE_P(Depths, PngPalette,
                         ::testing::Values(PaletteCase{"one_colour", 1, 1, 1, 1, 1},
                                           PaletteCase{"sixteen_odd_width", 5, 3, 16, 16, 4},
                                           PaletteCase{"sixteen", 640, 4, 16, 16, 4},
                                           PaletteCase{"seventeen", 17, 2, 17, 17, 8},
                                           PaletteCase{"full", 320, 3, 256, 256, 8},
                                           PaletteCase{"two_of_sixteen", 21, 3, 16, 2, 1},
                                           PaletteCase{"two_of_sixteen_whole_words", 720, 2, 16, 2,
                                                       1},
                                           PaletteCase{"three_of_sixteen", 7, 3, 16, 3, 2},
                                           PaletteCase{"two_of_full", 9, 4, 256, 2, 1},
                                           PaletteCase{"twelve_of_full", 5, 3, 256, 12, 4},
                                           PaletteCase{"five_of_sixteen", 6, 2, 16, 5, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

// A frame of colours (the window's scaled screenshot, more than 256 of them) as RGB.
TEST_F(PngTest, WritesAFrameOfColoursExactly) {
  platform::Frame frame{.width = 33, .height = 17, .pixels = {}};
  for (int i = 0; i < frame.width * frame.height; ++i) {
    frame.pixels.push_back(std::uint32_t(i * 0x010203 + (i % 5) * 0x3F0000) & 0xFFFFFF);
  }
  ASSERT_TRUE(host::WritePng(folder_ / "rgb.png", frame));
  const platform::Frame back = ReadPng(folder_ / "rgb.png");
  EXPECT_EQ(back.width, frame.width);
  EXPECT_EQ(back.height, frame.height);
  EXPECT_EQ(back.pixels, frame.pixels);
}

TEST_F(PngTest, RefusesAnUnwritablePathOrAnEmptyFrame) {
  const platform::IndexedFrame frame{.width = 1, .height = 1, .pixels = {0}, .palette = {0}};
  testing::internal::CaptureStderr();
  std::ofstream(folder_ / "plain-file") << "x";
  EXPECT_FALSE(host::WritePng(folder_ / "plain-file" / "x.png", frame));
  EXPECT_TRUE(host::WritePng(folder_ / "new-folder" / "x.png", frame));
  EXPECT_FALSE(host::WritePng(folder_ / "y.png", platform::IndexedFrame{}));
  EXPECT_FALSE(host::WritePng(folder_ / "z.png", platform::Frame{}));
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST_F(PngTest, ScreenshotNamesAreNumberedAndNeverOverwrite) {
  EXPECT_EQ(host::NextScreenshotPath(folder_), folder_ / "diskmag-0001.png");
  std::ofstream(folder_ / "diskmag-0001.png") << "x";
  std::ofstream(folder_ / "diskmag-0003.png") << "x";
  EXPECT_EQ(host::NextScreenshotPath(folder_), folder_ / "diskmag-0002.png");
}

}  // namespace
