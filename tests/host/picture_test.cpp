// The picture's place in the window (4:3, whole-factor enlargement), the mapping of window
// positions back to frame pixels, and what the window draws over the frame.

#include "host/common/picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::FramePoint;
using host::LayoutPicture;
using host::PictureLayout;
using host::Rect;

using host::ScalingMode;

struct LayoutCase {
  const char* name;
  int frameWidth, frameHeight, outputWidth, outputHeight;
  PictureLayout expected;
  ScalingMode mode = ScalingMode::Sharp;
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutTest, FillsTheLargest4To3RectangleOrWholeFactors) {
  const LayoutCase& c = GetParam();
  EXPECT_EQ(LayoutPicture(c.frameWidth, c.frameHeight, c.outputWidth, c.outputHeight, c.mode),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LayoutTest,
    ::testing::Values(
        LayoutCase{"Exact", 640, 480, 640, 480, {{0, 0, 640, 480}, 1, 1}},
        LayoutCase{"Double", 640, 480, 1280, 960, {{0, 0, 1280, 960}, 2, 2}},
        // 320×200 shown at 4:3: the pixels grow taller than wide (4 × 4.8); the enlargement's
        // factors leave the linear step less than a doubling.
        LayoutCase{"Mode13h", 320, 200, 1280, 960, {{0, 0, 1280, 960}, 3, 3}},
        // Large screens: small enlargements, the linear step enlarging 1.125, 1.5, 1.33 × 1.8.
        LayoutCase{"Menu1080p", 640, 480, 1920, 1080, {{240, 0, 1440, 1080}, 2, 2}},
        LayoutCase{"Menu4K", 640, 480, 3840, 2160, {{480, 0, 2880, 2160}, 3, 3}},
        LayoutCase{"Text4K", 720, 400, 3840, 2160, {{480, 0, 2880, 2160}, 3, 3}},
        // Beyond 4K the enlargement stays at most 1920 × 1440: 3 × 4 gives up the step on the
        // height, which then enlarges 2.4 (the width 2.67).
        LayoutCase{"Text5K", 720, 400, 5120, 2880, {{640, 0, 3840, 2880}, 3, 3}},
        // A whole multiple both ways is the enlargement itself.
        LayoutCase{"WholeFour", 640, 480, 2560, 1920, {{0, 0, 2560, 1920}, 4, 4}},
        LayoutCase{"Ega350", 640, 350, 640, 480, {{0, 0, 640, 480}, 1, 2}},
        LayoutCase{"TextWide", 720, 400, 1000, 600, {{100, 0, 800, 600}, 2, 2}},
        LayoutCase{"Tall", 640, 480, 800, 1000, {{0, 200, 800, 600}, 2, 2}},
        LayoutCase{"Smaller", 640, 480, 320, 240, {{0, 0, 320, 240}, 1, 1}},
        LayoutCase{"NoFrame", 0, 0, 640, 480, {{0, 0, 0, 0}, 1, 1}},
        LayoutCase{
            "SmoothOneStep", 320, 200, 1280, 960, {{0, 0, 1280, 960}, 1, 1}, ScalingMode::Smooth},
        LayoutCase{"IntegerExact",
                   640,
                   480,
                   1300,
                   1000,
                   {{10, 20, 1280, 960}, 2, 2},
                   ScalingMode::Integer},
        // 320×200 at 3 × 3.6 rounds to whole blocks of 3 × 4 with borders.
        LayoutCase{
            "IntegerMode13h", 320, 200, 1000, 800, {{20, 0, 960, 800}, 3, 4}, ScalingMode::Integer},
        LayoutCase{
            "IntegerTooSmall", 640, 480, 320, 240, {{0, 0, 320, 240}, 1, 1}, ScalingMode::Integer}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenshotTest, FactorIsTheLargestWholeOneThatFitsAt4To3) {
  EXPECT_EQ(host::ScreenshotFactor(320, 640, 480), 2);
  EXPECT_EQ(host::ScreenshotFactor(320, 1280, 700), 2);  // 960 × 720 would not fit
  EXPECT_EQ(host::ScreenshotFactor(640, 640, 480), 1);
  EXPECT_EQ(host::ScreenshotFactor(640, 320, 240), 1);  // never below one
}

// A two-colour frame scaled by whole factors: integer and sharp keep each pixel a solid block;
// smooth and sharp blend only across the edge between the two colours.
TEST(ScreenshotTest, ScaleFrameBlendsOnlyWhereTheModeDoes) {
  platform::Frame frame;
  frame.width = 2;
  frame.height = 1;
  frame.pixels = {0x000000, 0xFFFFFF};
  const platform::Frame integer = host::ScaleFrame(frame, 8, 2, ScalingMode::Integer);
  const platform::Frame sharp = host::ScaleFrame(frame, 8, 2, ScalingMode::Sharp);
  const platform::Frame smooth = host::ScaleFrame(frame, 8, 2, ScalingMode::Smooth);
  const std::vector<std::uint32_t> blocks = {0, 0, 0, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  EXPECT_EQ(std::vector<std::uint32_t>(integer.pixels.begin(), integer.pixels.begin() + 8), blocks);
  EXPECT_EQ(std::vector<std::uint32_t>(sharp.pixels.begin(), sharp.pixels.begin() + 8), blocks);
  EXPECT_EQ(smooth.pixels[0], 0u);
  EXPECT_EQ(smooth.pixels[7], 0xFFFFFFu);
  EXPECT_NE(smooth.pixels[3], 0u);  // the blend reaches into the black pixel's block
  EXPECT_NE(smooth.pixels[3], 0xFFFFFFu);
  // Shrinking by a fraction in the sharp mode blends one output pixel at the edge only.
  const platform::Frame shrunk = host::ScaleFrame(frame, 3, 1, ScalingMode::Sharp);
  EXPECT_EQ(shrunk.pixels[0], 0u);
  EXPECT_EQ(shrunk.pixels[2], 0xFFFFFFu);
}

// Nine one-pixel columns alternating black and white shrunk to eight (a 720-wide text screen at
// 640): every mode leaves a trace of every white column; nearest sampling would drop one.
TEST(ScreenshotTest, NoModeDropsAColumnAtAFactorThatIsNotWhole) {
  platform::Frame frame;
  frame.width = 9;
  frame.height = 1;
  for (int x = 0; x < 9; ++x) frame.pixels.push_back(x % 2 ? 0xFFFFFF : 0x000000);
  for (const ScalingMode mode : {ScalingMode::Integer, ScalingMode::Sharp, ScalingMode::Smooth}) {
    const platform::Frame shrunk = host::ScaleFrame(frame, 8, 1, mode);
    for (int x = 1; x < 9; x += 2) {
      const int landsAt = int((x + 0.5) * 8 / 9);
      EXPECT_NE(shrunk.pixels[std::size_t(landsAt)], 0u)
          << "column " << x << ", mode " << int(mode);
    }
  }
}

TEST(FramePointTest, MapsOutputPixelsBackToTheFrameAndClamps) {
  PictureLayout layout = LayoutPicture(320, 200, 1000, 600);  // destination 100, 0, 800 × 600
  EXPECT_EQ(host::FramePointAt(layout, 320, 200, 100, 0), (FramePoint{0, 0}));
  EXPECT_EQ(host::FramePointAt(layout, 320, 200, 899, 599), (FramePoint{319, 199}));
  EXPECT_EQ(host::FramePointAt(layout, 320, 200, 500, 300), (FramePoint{160, 100}));
  EXPECT_EQ(host::FramePointAt(layout, 320, 200, 20, 700), (FramePoint{0, 199}));
  EXPECT_TRUE(host::InsidePicture(layout, 100, 0));
  EXPECT_FALSE(host::InsidePicture(layout, 99, 300));
  EXPECT_FALSE(host::InsidePicture(layout, 900, 300));
}

platform::Frame Filled(int width, int height, std::uint32_t colour) {
  platform::Frame frame;
  frame.width = width;
  frame.height = height;
  frame.pixels.assign(std::size_t(width) * height, colour);
  return frame;
}

std::uint32_t At(const platform::Frame& frame, int x, int y) {
  return frame.pixels[std::size_t(y) * frame.width + x];
}

TEST(PointerTest, ArrowTipAtThePositionInGraphicsModes) {
  platform::Frame frame = Filled(640, 480, 0x123456);
  host::DrawPointer(frame, {.visible = true, .textMode = false, .frameX = 100, .frameY = 50});
  EXPECT_EQ(At(frame, 100, 50), 0x000000u);  // outline
  EXPECT_EQ(At(frame, 101, 52), 0xFFFFFFu);  // fill
  EXPECT_EQ(At(frame, 99, 50), 0x123456u);
  EXPECT_EQ(At(frame, 120, 50), 0x123456u);
}

TEST(PointerTest, ArrowKeepsItsShapeOnNarrowFrames) {
  platform::Frame wide = Filled(640, 200, 0x222222), narrow = Filled(320, 200, 0x222222);
  host::DrawPointer(wide, {.visible = true, .frameX = 0, .frameY = 0});
  host::DrawPointer(narrow, {.visible = true, .frameX = 0, .frameY = 0});
  auto touched = [](const platform::Frame& f, int row) {
    int n = 0;
    for (int x = 0; x < f.width; ++x) n += At(f, x, row) != 0x222222u;
    return n;
  };
  EXPECT_EQ(touched(narrow, 8), (touched(wide, 8) + 1) / 2);
}

TEST(PointerTest, TextModeInvertsTheCell) {
  platform::Frame frame = Filled(720, 400, 0x0000AA);
  host::DrawPointer(frame, {.visible = true, .textMode = true, .frameX = 90, .frameY = 80});
  EXPECT_EQ(At(frame, 90, 80), 0xFFFF55u);
  EXPECT_EQ(At(frame, 98, 95), 0xFFFF55u);
  EXPECT_EQ(At(frame, 99, 80), 0x0000AAu);
  EXPECT_EQ(At(frame, 90, 96), 0x0000AAu);
}

TEST(PointerTest, HiddenPointerDrawsNothingAndEdgesAreSafe) {
  platform::Frame frame = Filled(640, 480, 0x010101);
  platform::Frame before = frame;
  host::DrawPointer(frame, {.visible = false, .frameX = 10, .frameY = 10});
  EXPECT_EQ(frame.pixels, before.pixels);
  host::DrawPointer(frame, {.visible = true, .frameX = 639, .frameY = 479});
  EXPECT_EQ(At(frame, 639, 479), 0x000000u);
  platform::Frame text = Filled(720, 400, 0);
  host::DrawPointer(text, {.visible = true, .textMode = true, .frameX = 711, .frameY = 384});
  EXPECT_EQ(At(text, 719, 399), 0xFFFFFFu);
}

}  // namespace
