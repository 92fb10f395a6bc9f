// diskmag convert: a PNG made into PCX or ILBM and read back by the program's own viewers on the
// headless machine, and by the netpbm decoders where they are installed, to the same pixels.

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <tuple>

#include "app/check_menu_picture.h"
#include "app/check_picture_fit.h"
#include "app/convert_command.h"
#include "app/menu_template.h"
#include "app/picture_fit.h"
#include "authoring/quantize.h"
#include "platform/video/video.h"
#include "shell/launch.h"
#include "shell/menu_layout.h"
#include "shell/menu_screen.h"
#include "support/menu_fixture.h"
#include "support/run_script.h"
#include "support/temp_folder.h"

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

support::Bytes ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return support::Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Below: a picture written by libpng in the given colour type, depth and interlace.
void WriteTestPng(const fs::path& path, const RgbImage& image, int colourType, int depth,
                  int interlace);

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
    WriteTestPng(folder_ / "in.png", picture_, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE);
    testing::internal::CaptureStdout();
    status_ = app::RunConvertCommand(folder_ / "in.png", folder_ / GetParam().output,
                                     {GetParam().colours, GetParam().dither});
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
  // The status and message of a conversion of a `width` × `height` picture into `output`.
  std::pair<int, std::string> Run(int width, int height, const char* output,
                                  app::ConvertOptions options = {}) {
    const RgbImage picture{width, height,
                           std::vector<Rgb>(std::size_t(width) * height, Rgb{0x33, 0x66, 0x99})};
    WriteTestPng(folder_.path() / "in.png", picture, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE);
    testing::internal::CaptureStderr();
    const int status =
        app::RunConvertCommand(folder_.path() / "in.png", folder_.path() / output, options);
    return {status, testing::internal::GetCapturedStderr()};
  }

  support::TempFolder folder_{"convert-refusal"};
};

TEST_F(ConvertRefusal, AnIlbmLargerThan320By200KeptAtItsSize) {
  const auto [status, message] = Run(321, 200, "out.lbm", {.keepSize = true});
  EXPECT_EQ(status, 1);
  EXPECT_NE(message.find("321 x 200"), std::string::npos) << message;
  EXPECT_NE(message.find("at most 320 x 200"), std::string::npos) << message;
  EXPECT_FALSE(fs::exists(folder_.path() / "out.lbm"));
}

// OUT is made new: a file of that name, or a link, is in the way and stays as it is.
TEST_F(ConvertRefusal, AnOutputThatIsThereAlready) {
  const fs::path outside = folder_.path() / "outside.txt";
  std::ofstream(outside) << "precious";
  std::ofstream(folder_.path() / "old.pcx") << "the user's picture";
  fs::create_symlink(outside, folder_.path() / "link.pcx");
  for (const char* output : {"old.pcx", "link.pcx"}) {
    const auto [status, message] = Run(16, 16, output);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(message.find("is in the way; --force replaces it"), std::string::npos) << message;
  }
  EXPECT_EQ(ReadBytes(folder_.path() / "old.pcx"),
            support::Bytes({'t', 'h', 'e', ' ', 'u', 's', 'e', 'r', '\'', 's', ' ', 'p', 'i', 'c',
                            't', 'u', 'r', 'e'}));
  EXPECT_EQ(ReadBytes(outside), support::Bytes({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
  EXPECT_TRUE(fs::is_symlink(folder_.path() / "link.pcx"));
}

// With --force the picture replaces the file, and a link itself (never what it leads to), and
// nothing is left beside them.
TEST_F(ConvertRefusal, ForceReplacesTheOutputAndALinkItself) {
  const fs::path outside = folder_.path() / "outside.txt";
  std::ofstream(outside) << "precious";
  std::ofstream(folder_.path() / "old.pcx") << "the user's picture";
  fs::create_symlink(outside, folder_.path() / "link.pcx");
  for (const char* output : {"old.pcx", "link.pcx"}) {
    EXPECT_EQ(Run(16, 16, output, {.colours = 16, .force = true}).first, 0) << output;
    EXPECT_FALSE(fs::is_symlink(folder_.path() / output));
    EXPECT_EQ(ReadBytes(folder_.path() / output).at(0), 0x0A) << output;  // a PCX now
  }
  EXPECT_EQ(ReadBytes(outside), support::Bytes({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_.path())) ++files;
  EXPECT_EQ(files, 4u);  // in.png, outside.txt, old.pcx, link.pcx
}

// A JPEG of `image` at quality 95.
void WriteTestJpeg(const fs::path& path, const RgbImage& image) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  jpeg_compress_struct info{};
  jpeg_error_mgr error{};
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = JDIMENSION(image.width);
  info.image_height = JDIMENSION(image.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(std::size_t(image.width) * 3);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Rgb& c = image.at(x, y);
      row[3 * x] = c.red, row[3 * x + 1] = c.green, row[3 * x + 2] = c.blue;
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(file);
}

// A JPEG is read as a PNG is: a flat-coloured photograph comes out in its colour.
TEST_F(ConvertRefusal, TakesAJpegPhotograph) {
  const RgbImage flat{96, 64, std::vector<Rgb>(96 * 64, Rgb{200, 120, 40})};
  WriteTestJpeg(folder_.path() / "photo.jpg", flat);
  testing::internal::CaptureStdout();
  const int status = app::RunConvertCommand(folder_.path() / "photo.jpg",
                                            folder_.path() / "photo.pcx", {.colours = 16});
  const std::string message = testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, 0) << message;
  EXPECT_NE(message.find("96 x 64 pixels"), std::string::npos) << message;
  const RgbImage read = app::ReadPictureAtSize(folder_.path() / "photo.jpg", {96, 64}, {1, 1});
  EXPECT_NEAR(read.pixels[0].red, 200, 3);
  EXPECT_NEAR(read.pixels[0].green, 120, 3);
  EXPECT_NEAR(read.pixels[0].blue, 40, 3);
}

TEST_F(ConvertRefusal, AnInputThatIsNeitherPngNorJpeg) {
  std::ofstream(folder_.path() / "in.gif") << "GIF89a and more";
  testing::internal::CaptureStderr();
  const int status = app::RunConvertCommand(folder_.path() / "in.gif", folder_.path() / "out.pcx",
                                            {.colours = 16});
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(message.find("is neither a PNG nor a JPEG picture"), std::string::npos) << message;
}

TEST_F(ConvertRefusal, AnOutputThatIsNeitherPcxNorIlbm) {
  const auto [status, message] = Run(16, 16, "out.gif");
  EXPECT_EQ(status, 1);
  EXPECT_NE(message.find(".pcx"), std::string::npos) << message;
}

TEST_F(ConvertRefusal, AnInputThatIsNoPng) {
  std::ofstream(folder_.path() / "in.png") << "not a picture";
  testing::internal::CaptureStderr();
  const int status =
      app::RunConvertCommand(folder_.path() / "in.png", folder_.path() / "out.pcx", {16});
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_NE(message.find("PNG"), std::string::npos) << message;
}

// A header of 16000 × 16000 in front of data that would not decode: the refusal comes from the
// header, before any row is read.
TEST_F(ConvertRefusal, APictureBeyond8192By8192FromItsHeader) {
  support::Bytes png = {0x89, 'P', 'N', 'G',  '\r', '\n', 0x1A, '\n', 0,    0, 0, 13, 'I', 'H', 'D',
                        'R',  0,   0,   0x3E, 0x80, 0,    0,    0x3E, 0x80, 8, 2, 0,  0,   0};
  std::uint32_t crc = std::uint32_t(::crc32(0, png.data() + 12, 17));
  for (int shift = 24; shift >= 0; shift -= 8) png.push_back(std::uint8_t(crc >> shift));
  png.insert(png.end(), {0, 0, 0, 4, 'I', 'D', 'A', 'T', 1, 2, 3, 4, 0, 0, 0, 0});
  std::ofstream(folder_.path() / "in.png", std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  for (const bool keepSize : {false, true}) {
    testing::internal::CaptureStderr();
    const int status = app::RunConvertCommand(folder_.path() / "in.png", folder_.path() / "out.pcx",
                                              {.keepSize = keepSize});
    const std::string message = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 1);
    EXPECT_NE(message.find("16000 x 16000"), std::string::npos) << message;
    EXPECT_NE(message.find("8192 x 8192"), std::string::npos) << message;
  }
  EXPECT_FALSE(fs::exists(folder_.path() / "out.pcx"));
}

struct FitCase {
  const char* name;
  app::PngSize source, screen, fitted;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class PictureFit : public testing::TestWithParam<FitCase> {};

TEST_P(PictureFit, KeepsTheDisplayedAspect) {
  const app::PngSize fitted = app::FittedSize(GetParam().source, GetParam().screen);
  EXPECT_EQ(fitted.width, GetParam().fitted.width);
  EXPECT_EQ(fitted.height, GetParam().fitted.height);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PictureFit,
    testing::Values(FitCase{"FitsAsItIs", {320, 200}, {320, 200}, {320, 200}},
                    FitCase{"SmallStaysSmall", {100, 50}, {640, 480}, {100, 50}},
                    FitCase{"FourToThreeFillsTheTallPixels", {640, 480}, {320, 200}, {320, 200}},
                    FitCase{"SquareOnTallPixels", {1000, 1000}, {320, 200}, {240, 200}},
                    FitCase{"WideOnSquarePixels", {1280, 480}, {640, 480}, {640, 240}},
                    FitCase{"TallOnSquarePixels", {480, 1920}, {640, 480}, {120, 480}},
                    FitCase{"WidensALittleWhileItShrinks", {300, 230}, {320, 200}, {313, 200}},
                    FitCase{"ALineStaysALine", {8192, 1}, {320, 200}, {320, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture of `width` × `height` written by libpng in the given colour type, depth and interlace.
void WriteTestPng(const fs::path& path, const RgbImage& image, int colourType, int depth,
                  int interlace) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(file);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  ASSERT_EQ(setjmp(png_jmpbuf(png)), 0);
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), depth, colourType,
               interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int channels = png_get_channels(png, info), bytes = depth / 8;
  std::vector<std::vector<png_byte>> rows(std::size_t(image.height));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Rgb& c = image.at(x, y);
      const int values[4] = {c.red, colourType == PNG_COLOR_TYPE_GRAY ? c.red : c.green, c.blue,
                             (x * 255) / image.width};  // alpha across
      for (int channel = 0; channel < channels; ++channel) {
        for (int b = 0; b < bytes; ++b) rows[std::size_t(y)].push_back(png_byte(values[channel]));
      }
    }
  }
  std::vector<png_bytep> pointers;
  for (auto& row : rows) pointers.push_back(row.data());
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

// What a reader must give for the picture WriteTestPng wrote: the grey of the red component,
// 16-bit samples cut to their high byte, alpha laid over black.
Rgb Expected(const RgbImage& image, int x, int y, int colourType) {
  const Rgb& c = image.at(x, y);
  if (colourType == PNG_COLOR_TYPE_GRAY) return {c.red, c.red, c.red};
  if (colourType != PNG_COLOR_TYPE_RGB_ALPHA) return c;
  const int alpha = (x * 255) / image.width;
  auto over = [&](int v) { return std::uint8_t((v * alpha + 127) / 255); };
  return {over(c.red), over(c.green), over(c.blue)};
}

struct PngKind {
  const char* name;
  int colourType, depth, interlace;
};

void PrintTo(const PngKind& c, std::ostream* os) { *os << c.name; }

class PngRows : public testing::TestWithParam<PngKind> {
 protected:
  support::TempFolder folder_{"png-rows"};
};

// Odd sizes give the interlaced passes ragged edges, and the smallest have empty passes.
TEST_P(PngRows, GiveTheWrittenPixels) {
  for (const auto& [width, height] : {std::pair{37, 23}, {1, 1}, {3, 2}, {2, 9}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const fs::path path = folder_.path() / "in.png";
    WriteTestPng(path, TestPicture(width, height), GetParam().colourType, GetParam().depth,
                 GetParam().interlace);
    const RgbImage source = TestPicture(width, height), got = authoring::ReadPng(path);
    ASSERT_EQ(got.width, width);
    ASSERT_EQ(got.height, height);
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        wrong += !(got.at(x, y) == Expected(source, x, y, GetParam().colourType));
    }
    EXPECT_EQ(wrong, 0);
    // Scaled while it is read: the same averages whatever order the rows come in.
    const RgbImage plain = app::ReadPictureAtSize(path, {width, height}, {1, 1});
    Rgb mean;
    std::array<long, 3> sum{};
    for (const Rgb& p : got.pixels) sum = {sum[0] + p.red, sum[1] + p.green, sum[2] + p.blue};
    const long n = long(got.pixels.size());
    mean = {std::uint8_t((sum[0] + n / 2) / n), std::uint8_t((sum[1] + n / 2) / n),
            std::uint8_t((sum[2] + n / 2) / n)};
    EXPECT_EQ(plain.pixels.at(0), mean);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PngRows,
    testing::Values(PngKind{"Rgb", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE},
                    PngKind{"RgbInterlaced", PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7},
                    PngKind{"Grey16Interlaced", PNG_COLOR_TYPE_GRAY, 16, PNG_INTERLACE_ADAM7},
                    PngKind{"RgbaInterlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_INTERLACE_ADAM7}),
    [](const auto& info) { return std::string(info.param.name); });

// A picture larger than its screen, scaled down while it is read, written and shown by the viewer.
class ConvertFit : public testing::Test {
 protected:
  // Converts a `width` × `height` flat picture in four coloured quarters; the standard output.
  std::string Convert(int width, int height, const char* output, app::ConvertOptions options) {
    RgbImage picture{width, height, std::vector<Rgb>(std::size_t(width) * height)};
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x)
        picture.at(x, y) = kQuarters[(y * 2 / height) * 2 + x * 2 / width];
    }
    WriteTestPng(folder_.path() / "in.png", picture, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7);
    testing::internal::CaptureStdout();
    status_ = app::RunConvertCommand(folder_.path() / "in.png", folder_.path() / output, options);
    return testing::internal::GetCapturedStdout();
  }

  // The viewer's screen of the converted file.
  platform::Frame Shown(const char* output, std::uint8_t viewer) {
    const std::string name = std::string("PICTURE") + fs::path(output).extension().string();
    support::MountTestDisk({{name, ReadBytes(folder_.path() / output)}});
    const support::ScriptRun run =
        support::RunScript({}, "wait 3s\nshot picture.png\nkey Esc\n",
                           [&] { shell::ViewSingleFile(viewer, platform::String255(name)); });
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    return run.Shot("picture.png") ? *run.Shot("picture.png") : platform::Frame{};
  }

  static std::uint32_t Colour(const Rgb& c) {
    return (platform::Expand6To8(c.red >> 2) << 16) | (platform::Expand6To8(c.green >> 2) << 8) |
           platform::Expand6To8(c.blue >> 2);
  }
  static constexpr Rgb kQuarters[4] = {{252, 0, 0}, {0, 252, 0}, {0, 0, 252}, {252, 252, 0}};

  support::TempFolder folder_{"convert-fit"};
  int status_ = -1;
};

TEST_F(ConvertFit, APcxLargerThanItsScreenIsScaledDownWithALine) {
  const std::string said = Convert(1280, 960, "out.pcx", {256});
  ASSERT_EQ(status_, 0);
  EXPECT_NE(said.find("down to 320 x 200 pixels"), std::string::npos) << said;
  const platform::Frame shown = Shown("out.pcx", 4);
  ASSERT_EQ(shown.width, 320);
  for (const auto& [x, y, quarter] :
       {std::tuple{10, 10, 0}, {310, 10, 1}, {10, 190, 2}, {310, 190, 3}})
    EXPECT_EQ(shown.pixels[std::size_t(y) * 320 + x], Colour(kQuarters[quarter])) << x << "," << y;
}

TEST_F(ConvertFit, KeepSizeKeepsItAndSaysWhatTheViewersCut) {
  const std::string said = Convert(800, 600, "out.pcx", {16, false, true});
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(said.find("scaled down"), std::string::npos) << said;
  EXPECT_NE(said.find("800 x 600 pixels"), std::string::npos) << said;
  EXPECT_NE(said.find("cut off"), std::string::npos) << said;
}

// The ILBM viewer reads 320 × 200 only: a smaller picture (or one scaled down to less) lies in
// the middle of a black one.
TEST_F(ConvertFit, AnIlbmIsPaddedTo320By200) {
  const std::string said = Convert(160, 100, "out.lbm", {256});
  ASSERT_EQ(status_, 0);
  EXPECT_NE(said.find("in the middle"), std::string::npos) << said;
  const platform::Frame shown = Shown("out.lbm", 5);
  ASSERT_EQ(shown.width, 320);
  ASSERT_EQ(shown.height, 200);
  auto at = [&](int x, int y) { return shown.pixels[std::size_t(y) * 320 + x]; };
  EXPECT_EQ(at(5, 5), 0u);
  EXPECT_EQ(at(315, 195), 0u);
  EXPECT_EQ(at(85, 55), Colour(kQuarters[0]));
  EXPECT_EQ(at(235, 145), Colour(kQuarters[3]));
}

}  // namespace

namespace {

// The colour the screen shows for a shot's pixel, as the contrast rule takes it.
app::ShownColour Shown(platform::Frame::Pixel pixel) {
  return {std::uint8_t(pixel >> 16), std::uint8_t(pixel >> 8), std::uint8_t(pixel)};
}

// A photograph made into a menu background with --menu: on the menu screen the list area is the
// menu's grey, a title's letters the title colour and a heading's the heading colour, each at
// least 3:1 against the grey, as a shot read back shows.
TEST(ConvertMenu, KeepsTheListReadableOverAPhotograph) {
  const support::TempFolder folder("convert-menu");
  WriteTestPng(folder.path() / "photo.png", TestPicture(900, 600), PNG_COLOR_TYPE_RGB, 8,
               PNG_INTERLACE_NONE);
  testing::internal::CaptureStdout();
  const int status = app::RunConvertCommand(folder.path() / "photo.png",
                                            folder.path() / "bestmenu.pcx", {.menu = true});
  const std::string message = testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, 0) << message;
  const support::Bytes menuPicture = ReadBytes(folder.path() / "bestmenu.pcx");
  pictures::PictureSample sample{menuPicture.size(), menuPicture, {}};
  EXPECT_TRUE(app::MenuContrastProblems(sample).empty());

  support::MountTestDisk(
      {{"menu.dat", fixtures::MenuFile({{'n', "", "UEBERSCHRIFT"}, {'x', "", "TITEL"}})},
       {"bestmenu.pcx", menuPicture}});
  const support::ScriptRun run =
      support::RunScript({}, "wait 1s\nkey Down\nwait 200ms\nshot menu.png\n", shell::RunShell);
  const platform::Frame* shot = run.Shot("menu.png");
  ASSERT_NE(shot, nullptr);
  auto at = [&](int x, int y) { return shot->pixels[std::size_t(y) * shot->width + x]; };
  const platform::Frame::Pixel grey = at(20, 400);
  // The letters in each row: the pixels of the row's text band that are not the background.
  auto letters = [&](int row, platform::Frame::Pixel background) {
    std::set<platform::Frame::Pixel> found;
    const int top = shell::kListFirstRowY + shell::kRowHeight * row;
    for (int y = top; y < top + 8; ++y)
      for (int x = 260; x < 380; ++x)
        if (at(x, y) != background) found.insert(at(x, y));
    return found;
  };
  const std::set<platform::Frame::Pixel> heading = letters(0, grey);
  ASSERT_EQ(heading.size(), 1u);
  EXPECT_GE(app::ContrastRatio(Shown(*heading.begin()), Shown(grey)), 3.0);
  // Row 1 carries the highlight bar: its letters are the title colour exclusive-or the bar's.
  const platform::Frame::Pixel bar =
      at(shell::kHighlightLeft + 2, shell::kListFirstRowY + shell::kRowHeight);
  const std::set<platform::Frame::Pixel> highlighted = letters(1, bar);
  ASSERT_EQ(highlighted.size(), 1u);
  EXPECT_GE(app::ContrastRatio(Shown(*highlighted.begin()), Shown(bar)), 3.0);
  EXPECT_NE(bar, grey);
}

struct ForKindCase {
  char kind;
  int colours;
  const char* output;
  int width, height;  // of the screen the result fills
};

// --for makes a photograph of another aspect fill the viewer's screen whole, on black with
// colour 0 black: the check then finds nothing about its fit.
TEST(ConvertFor, FillsTheViewersScreenCentredOnBlack) {
  const support::TempFolder folder("convert-for");
  WriteTestPng(folder.path() / "photo.png", TestPicture(640, 427), PNG_COLOR_TYPE_RGB, 8,
               PNG_INTERLACE_NONE);
  for (const ForKindCase& c :
       {ForKindCase{'p', 16, "p16.pcx", 640, 480}, ForKindCase{'p', 256, "p256.pcx", 320, 200},
        ForKindCase{'q', 16, "q16.pcx", 640, 480}, ForKindCase{'l', 256, "l.lbm", 320, 200}}) {
    testing::internal::CaptureStdout();
    const int status =
        app::RunConvertCommand(folder.path() / "photo.png", folder.path() / c.output,
                               {.colours = c.colours, .dither = true, .forKind = c.kind});
    const std::string message = testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0) << c.output << message;
    EXPECT_NE(
        message.find(std::to_string(c.width) + " x " + std::to_string(c.height) + " pixels, "),
        std::string::npos)
        << message;
    if (c.kind == 'l') continue;
    const support::Bytes pcx = ReadBytes(folder.path() / c.output);
    const pictures::PictureSample sample{
        pcx.size(), pcx,
        support::Bytes(pcx.end() - std::min<std::size_t>(769, pcx.size()), pcx.end())};
    EXPECT_TRUE(app::PictureFitProblems(c.kind, sample, c.output).empty()) << c.output;
    const std::uint8_t* black = c.colours == 16 ? &pcx[16] : &pcx[pcx.size() - 768];
    EXPECT_EQ(black[0] + black[1] + black[2], 0) << c.output;  // colour 0 black
  }
}

// The template names the picture's area and draws the list grey at its place.
TEST(ConvertMenu, TemplateMarksTheListAndTheButtons) {
  const support::TempFolder folder("menu-template");
  testing::internal::CaptureStdout();
  EXPECT_EQ(app::WriteMenuTemplate(folder.path() / "layout.png", false), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(app::WriteMenuTemplate(folder.path() / "layout.png", false), 1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("in the way"), std::string::npos);
  testing::internal::GetCapturedStdout();
  const RgbImage layout = authoring::ReadPng(folder.path() / "layout.png");
  EXPECT_EQ(layout.width, 640);
  const Rgb list = layout.at(shell::kListArea.x1 + 1, 460);
  EXPECT_EQ(list, (Rgb{176, 176, 184}));
  const shell::Rectangle exit = shell::kButtons[0].outline;
  EXPECT_NE(layout.at(exit.x1, exit.y1 + 5), layout.at(exit.x1 + 30, exit.y2 - 1));
}

}  // namespace
