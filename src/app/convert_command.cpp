#include "app/convert_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "app/new_file.h"
#include "app/picture_fit.h"
#include "authoring/picture_writers.h"
#include "authoring/png_reader.h"
#include "authoring/quantize.h"
#include "host/common/exit_status.h"
#include "platform/runtime/heap.h"

namespace app {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kIlbmViewerLimit = platform::kMaxBlockBytes - 30;  // file + 30 spare bytes
// Larger pictures are refused from their header, before anything is decoded.
constexpr int kLargestSide = 8192;
// With --keep-size the whole picture goes through the quantiser, which needs about 50 bytes a
// pixel at worst (every pixel another colour; bench/command_memory_bench): this keeps it under
// 256 MB.
constexpr std::int64_t kLargestKeptPixels = 2048 * 1536;

enum class Format { Pcx, Ilbm, Unknown };

Format FormatOf(const fs::path& output) {
  std::string extension = output.extension().string();
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".pcx") return Format::Pcx;
  if (extension == ".lbm" || extension == ".iff") return Format::Ilbm;
  return Format::Unknown;
}

// The screen that the viewers show a picture of this format and colour count on.
PngSize ScreenOf(Format format, int colours) {
  if (format == Format::Pcx && colours == 16) return {640, 480};
  return {320, 200};
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "diskmag convert: %s\n", message.c_str());
  return Code(host::ExitStatus::CommandFailed);
}

// What the viewers will not show of a picture that is written all the same (with --keep-size).
void Notes(const authoring::RgbImage& image, int colours) {
  const PngSize screen = ScreenOf(Format::Pcx, colours);
  if (image.width > screen.width || image.height > screen.height) {
    std::printf(
        "Hinweis: die Betrachter zeigen von einem Bild mit %d Farben höchstens %d x %d "
        "Punkte; der Rest wird abgeschnitten.\n",
        colours, screen.width, screen.height);
  }
}

// `image` in the middle of a black picture of `size`.
authoring::RgbImage Padded(const authoring::RgbImage& image, PngSize size) {
  authoring::RgbImage padded{size.width, size.height,
                             std::vector<authoring::Rgb>(std::size_t(size.width) * size.height)};
  const int left = (size.width - image.width) / 2, top = (size.height - image.height) / 2;
  for (int y = 0; y < image.height; ++y) {
    std::copy_n(&image.at(0, y), image.width, &padded.at(left, top + y));
  }
  return padded;
}

std::string SizeText(PngSize size) {
  return std::to_string(size.width) + " x " + std::to_string(size.height);
}

// The PNG read at the size it is written in, or why it is refused.
struct Picture {
  authoring::RgbImage image;
  std::string refusal;  // empty when read
};

Picture ReadPicture(const fs::path& input, Format format, PngSize screen,
                    const ConvertOptions& options) {
  try {
    const PngSize source = authoring::ReadPngSize(input);
    const std::string named = input.string() + " ist " + SizeText(source) + " Punkte groß; ";
    if (source.width > kLargestSide || source.height > kLargestSide)
      return {{}, named + "convert nimmt Bilder bis " + SizeText({kLargestSide, kLargestSide})};
    if (options.keepSize && std::int64_t(source.width) * source.height > kLargestKeptPixels) {
      return {{},
              named + "mit --keep-size nimmt convert höchstens " +
                  std::to_string(kLargestKeptPixels) + " Punkte"};
    }
    const PngSize size = options.keepSize ? source : FittedSize(source, screen);
    if (format == Format::Ilbm && (size.width > screen.width || size.height > screen.height))
      return {{}, named + "ein ILBM-Bild für den Betrachter ist höchstens 320 x 200"};
    if (size.width != source.width || size.height != source.height) {
      std::printf(
          "Hinweis: %s Punkte sind größer als der Bildschirm mit %d Farben (%s); das Bild wird "
          "auf %s Punkte verkleinert (--keep-size behält die Größe).\n",
          SizeText(source).c_str(), options.colours, SizeText(screen).c_str(),
          SizeText(size).c_str());
    }
    return {ReadPngAtSize(input, source, size), {}};
  } catch (const std::bad_alloc&) {
    throw;  // the host is out of memory; not a fault of the input
  } catch (const std::exception& error) {
    return {{}, std::string("kein lesbares PNG: ") + error.what()};
  }
}

}  // namespace

int RunConvertCommand(const fs::path& input, const fs::path& output,
                      const ConvertOptions& options) {
  const Format format = FormatOf(output);
  if (format == Format::Unknown) {
    return Fail(output.string() + ": die Endung muss .pcx (PCX), .lbm oder .iff (ILBM) sein");
  }
  if (options.colours != 16 && options.colours != 256)
    return Fail("--colours muss 16 oder 256 sein");
  const PngSize screen = ScreenOf(format, options.colours);
  Picture picture = ReadPicture(input, format, screen, options);
  if (!picture.refusal.empty()) return Fail(picture.refusal);
  authoring::RgbImage& image = picture.image;
  if (format == Format::Ilbm && (image.width != screen.width || image.height != screen.height)) {
    std::printf(
        "Hinweis: %s Punkte in der Mitte eines schwarzen Bildes von %s Punkten, der "
        "einzigen Größe, die der ILBM-Betrachter liest.\n",
        SizeText({image.width, image.height}).c_str(), SizeText(screen).c_str());
    image = Padded(image, screen);
  }
  const authoring::IndexedImage indexed =
      authoring::Quantize(image, {options.colours, options.dither});
  authoring::Bytes bytes;
  if (format == Format::Ilbm) {
    bytes = authoring::EncodeIlbm(indexed);
    if (bytes.size() > kIlbmViewerLimit) {
      return Fail("das ILBM-Bild hätte " + std::to_string(bytes.size()) +
                  " Bytes, der Betrachter hält höchstens " + std::to_string(kIlbmViewerLimit) +
                  " (ohne --dither oder mit weniger Farben wird es kleiner)");
    }
  } else {
    Notes(image, options.colours);
    bytes =
        options.colours == 16 ? authoring::EncodePcx16(indexed) : authoring::EncodePcx256(indexed);
  }
  if (const int failure = WriteOutputFile(output, bytes, options.force); failure != 0) {
    return Fail(failure == EEXIST
                    ? output.string() + " is in the way; --force replaces it"
                    : "kann " + output.string() + " nicht schreiben: " + std::strerror(failure));
  }
  std::printf("%s: %d x %d Punkte, %d Farben, %zu Bytes\n", output.string().c_str(), image.width,
              image.height, options.colours, bytes.size());
  return Code(host::ExitStatus::Success);
}

}  // namespace app
