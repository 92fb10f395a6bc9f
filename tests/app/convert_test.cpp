// diskmag convert: a PNG made into PCX or ILBM and read back by the program's own viewers on the
// headless machine, and by the netpbm decoders where they are installed, to the same pixels.

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/convert_command.h"
#include "authoring/quantize.h"
#include "platform/video/video.h"
#include "shell/launch.h"
#include "support/run_script.h"

namespace {

namespace fs = std::filesystem;
using authoring::Rgb;
using authoring::RgbImage;

// Gradients, rings and a few flat shapes: smooth areas for the dither, edges for the runs.
RgbImage TestPicture(int width, int height) {
  RgbImage image{width, height, std::vector<Rgb>(std::size_t(width) * height)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double ring = 0.5 + 0.5 * std::sin(std::hypot(x - width / 3.0, y - height / 2.0) / 9.0);
      Rgb colour{std::uint8_t(255 * x / width), std::uint8_t(255 * ring),
                 std::uint8_t(255 * y / height)};
      if (x > width * 2 / 3 && y < height / 3) colour = {250, 250, 240};
      if ((x / 16 + y / 16) % 5 == 0 && y > height * 2 / 3) colour = {20, 30, 40};
      image.at(x, y) = colour;
    }
  }
  return image;
}

// The picture as an 8-bit RGB PNG, the kind of file authors start from.
bool WriteRgbPng(const fs::path& path, const RgbImage& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(picture.width);
  image.height = png_uint_32(picture.height);
  image.format = PNG_FORMAT_RGB;
  static_assert(sizeof(Rgb) == 3);
  return png_image_write_to_file(&image, path.c_str(), 0, picture.pixels.data(), 0, nullptr);
}

support::Bytes ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return support::Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct ConvertCase {
  const char* name;
  int width, height, colours;
  bool dither;
  const char* output;   // its extension picks the format
  std::uint8_t viewer;  // action code of the viewer that shows it
  const char* decoder;  // netpbm program
};

class Convert : public testing::TestWithParam<ConvertCase> {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("diskmag-convert-test-" + std::to_string(::getpid()) + "-" + GetParam().name);
    fs::create_directories(folder_);
    picture_ = TestPicture(GetParam().width, GetParam().height);
    ASSERT_TRUE(WriteRgbPng(folder_ / "in.png", picture_));
    testing::internal::CaptureStdout();
    status_ = app::RunConvertCommand(folder_ / "in.png", folder_ / GetParam().output,
                                     GetParam().colours, GetParam().dither);
    testing::internal::GetCapturedStdout();
    // The quantiser is deterministic: the same picture gives the same indices and palette.
    expected_ = authoring::Quantize(picture_, {GetParam().colours, GetParam().dither});
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
  RgbImage picture_;
  authoring::IndexedImage expected_;
  int status_ = -1;
};

TEST_P(Convert, TheProgramsViewerShowsTheSamePixels) {
  ASSERT_EQ(status_, 0);
  const std::string name =
      std::string("PICTURE") + fs::path(GetParam().output).extension().string();
  support::MountTestDisk({{name, ReadBytes(folder_ / GetParam().output)}});
  const std::uint8_t viewer = GetParam().viewer;
  const support::ScriptRun run =
      support::RunScript({}, "wait 3s\nshot picture.png\nkey Esc\n",
                         [&] { shell::ViewSingleFile(viewer, platform::String255(name)); });
  EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
  const platform::Frame* frame = run.Shot("picture.png");
  ASSERT_TRUE(frame);
  ASSERT_GE(frame->width, expected_.width);
  ASSERT_GE(frame->height, expected_.height);
  int wrong = 0;
  for (int y = 0; y < expected_.height; ++y) {
    for (int x = 0; x < expected_.width; ++x) {
      const Rgb& c = expected_.palette[expected_.at(x, y)];
      // The DAC holds 6 bits a component.
      const std::uint32_t want = (platform::Expand6To8(c.red >> 2) << 16) |
                                 (platform::Expand6To8(c.green >> 2) << 8) |
                                 platform::Expand6To8(c.blue >> 2);
      wrong += frame->pixels[std::size_t(y) * frame->width + x] != want;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_P(Convert, NetpbmDecodesTheSamePixels) {
  ASSERT_EQ(status_, 0);
  const std::string decoder = GetParam().decoder;
  if (std::system(("command -v " + decoder + " >/dev/null 2>&1").c_str()) != 0) {
    GTEST_SKIP() << decoder << " is not installed (Debian package netpbm)";
  }
  const fs::path ppm = folder_ / "out.ppm";
  const std::string command = decoder + " '" + (folder_ / GetParam().output).string() + "' > '" +
                              ppm.string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const support::Bytes bytes = ReadBytes(ppm);
  const std::string header =
      "P6\n" + std::to_string(expected_.width) + " " + std::to_string(expected_.height) + "\n255\n";
  ASSERT_GE(bytes.size(), header.size());
  ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + std::ptrdiff_t(header.size())), header);
  ASSERT_EQ(bytes.size(), header.size() + 3 * expected_.pixels.size());
  int wrong = 0;
  for (std::size_t i = 0; i < expected_.pixels.size(); ++i) {
    const Rgb& c = expected_.palette[expected_.pixels[i]];
    const std::uint8_t* got = bytes.data() + header.size() + 3 * i;
    wrong += got[0] != c.red || got[1] != c.green || got[2] != c.blue;
  }
  EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, Convert,
    testing::Values(ConvertCase{"Pcx16Dithered", 640, 480, 16, true, "out.pcx", 4, "pcxtoppm"},
                    ConvertCase{"Pcx256", 320, 200, 256, false, "out.pcx", 4, "pcxtoppm"},
                    ConvertCase{"Pcx256Dithered", 320, 200, 256, true, "OUT.PCX", 4, "pcxtoppm"},
                    ConvertCase{"Ilbm", 320, 200, 256, false, "out.lbm", 5, "ilbmtoppm"},
                    ConvertCase{"Ilbm16", 320, 200, 16, true, "out.iff", 5, "ilbmtoppm"}),
    [](const auto& info) { return std::string(info.param.name); });

class ConvertRefusal : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("diskmag-convert-refusal-" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // The status and message of a conversion of a `width` × `height` picture into `output`.
  std::pair<int, std::string> Run(int width, int height, const char* output) {
    const RgbImage picture{width, height,
                           std::vector<Rgb>(std::size_t(width) * height, Rgb{0x33, 0x66, 0x99})};
    EXPECT_TRUE(WriteRgbPng(folder_ / "in.png", picture));
    testing::internal::CaptureStderr();
    const int status = app::RunConvertCommand(folder_ / "in.png", folder_ / output, 256, false);
    return {status, testing::internal::GetCapturedStderr()};
  }

  fs::path folder_;
};

TEST_F(ConvertRefusal, AnIlbmOfAnotherSizeThan320By200) {
  const auto [status, message] = Run(321, 200, "out.lbm");
  EXPECT_EQ(status, 1);
  EXPECT_NE(message.find("321 x 200"), std::string::npos) << message;
  EXPECT_NE(message.find("genau 320 x 200"), std::string::npos) << message;
  EXPECT_FALSE(fs::exists(folder_ / "out.lbm"));
}

TEST_F(ConvertRefusal, AnOutputThatIsNeitherPcxNorIlbm) {
  const auto [status, message] = Run(16, 16, "out.gif");
  EXPECT_EQ(status, 1);
  EXPECT_NE(message.find(".pcx"), std::string::npos) << message;
}

TEST_F(ConvertRefusal, AnInputThatIsNoPng) {
  std::ofstream(folder_ / "in.png") << "not a picture";
  testing::internal::CaptureStderr();
  const int status = app::RunConvertCommand(folder_ / "in.png", folder_ / "out.pcx", 16, false);
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(message.find("PNG"), std::string::npos) << message;
}

}  // namespace
