#include "app/convert_command.h"

#include <cctype>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "authoring/picture_writers.h"
#include "authoring/png_reader.h"
#include "authoring/quantize.h"
#include "platform/runtime/heap.h"

namespace app {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kIlbmViewerLimit = platform::kMaxBlockBytes - 30;  // file + 30 spare bytes

enum class Format { Pcx, Ilbm, Unknown };

Format FormatOf(const fs::path& output) {
  std::string extension = output.extension().string();
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".pcx") return Format::Pcx;
  if (extension == ".lbm" || extension == ".iff") return Format::Ilbm;
  return Format::Unknown;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "diskmag convert: %s\n", message.c_str());
  return 1;
}

// What the viewers will not show of a picture that is written all the same.
void Notes(const authoring::RgbImage& image, int colours) {
  const int width = colours == 256 ? 320 : 640, height = colours == 256 ? 200 : 480;
  if (image.width > width || image.height > height) {
    std::printf(
        "Hinweis: die Betrachter zeigen von einem Bild mit %d Farben höchstens %d x %d "
        "Punkte; der Rest wird abgeschnitten.\n",
        colours, width, height);
  }
}

}  // namespace

int RunConvertCommand(const fs::path& input, const fs::path& output, int colours, bool dither) {
  const Format format = FormatOf(output);
  if (format == Format::Unknown) {
    return Fail(output.string() + ": die Endung muss .pcx (PCX), .lbm oder .iff (ILBM) sein");
  }
  if (colours != 16 && colours != 256) return Fail("--colours muss 16 oder 256 sein");
  authoring::RgbImage image;
  try {
    image = authoring::ReadPng(input);
  } catch (const std::exception& error) {
    return Fail(std::string("kein lesbares PNG: ") + error.what());
  }
  if (format == Format::Ilbm && (image.width != 320 || image.height != 200)) {
    return Fail(input.string() + " ist " + std::to_string(image.width) + " x " +
                std::to_string(image.height) +
                " Punkte groß; ein ILBM-Bild für den Betrachter muss genau 320 x 200 sein");
  }
  if (image.width > 0xFFFF || image.height > 0xFFFF) return Fail("das Bild ist zu groß für PCX");
  const authoring::IndexedImage indexed = authoring::Quantize(image, {colours, dither});
  authoring::Bytes bytes;
  if (format == Format::Ilbm) {
    bytes = authoring::EncodeIlbm(indexed);
    if (bytes.size() > kIlbmViewerLimit) {
      return Fail("das ILBM-Bild hätte " + std::to_string(bytes.size()) +
                  " Bytes, der Betrachter hält höchstens " + std::to_string(kIlbmViewerLimit) +
                  " (ohne --dither oder mit weniger Farben wird es kleiner)");
    }
  } else {
    Notes(image, colours);
    bytes = colours == 16 ? authoring::EncodePcx16(indexed) : authoring::EncodePcx256(indexed);
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) return Fail("kann " + output.string() + " nicht schreiben");
  std::printf("%s: %d x %d Punkte, %d Farben, %zu Bytes\n", output.string().c_str(), image.width,
              image.height, colours, bytes.size());
  return 0;
}

}  // namespace app
