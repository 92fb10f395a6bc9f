// The PNG writer (decoded again with libpng and compared pixel by pixel) and the numbered
// screenshot names.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "host/png_writer.h"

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

TEST_F(PngTest, WritesExactColours) {
  const platform::Frame frame{
      .width = 3,
      .height = 2,
      .pixels = {0x000000, 0xFFFFFF, 0x123456, 0xAA5500, 0x0000FF, 0xFC00FC}};
  const fs::path path = folder_ / "x.png";
  ASSERT_TRUE(host::WritePng(path, frame));
  const platform::Frame back = ReadPng(path);
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.pixels, frame.pixels);
}

TEST_F(PngTest, RefusesAnUnwritablePathOrAnEmptyFrame) {
  platform::Frame frame{.width = 1, .height = 1, .pixels = {0}};
  testing::internal::CaptureStderr();
  std::ofstream(folder_ / "plain-file") << "x";
  EXPECT_FALSE(host::WritePng(folder_ / "plain-file" / "x.png", frame));
  EXPECT_TRUE(host::WritePng(folder_ / "new-folder" / "x.png", frame));
  EXPECT_FALSE(host::WritePng(folder_ / "y.png", platform::Frame{}));
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST_F(PngTest, ScreenshotNamesAreNumberedAndNeverOverwrite) {
  EXPECT_EQ(host::NextScreenshotPath(folder_), folder_ / "diskmag-0001.png");
  std::ofstream(folder_ / "diskmag-0001.png") << "x";
  std::ofstream(folder_ / "diskmag-0003.png") << "x";
  EXPECT_EQ(host::NextScreenshotPath(folder_), folder_ / "diskmag-0002.png");
}

}  // namespace
