#include "app/convert_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "app/new_file.h"
#include "app/picture_fit.h"
#include "authoring/picture_reader.h"
#include "authoring/picture_writers.h"
#include "authoring/quantize.h"
#include "demo_disk/demo_disk.h"
#include "host/common/exit_status.h"
#include "pictures/ilbm_viewer.h"
#include "shell/menu_catalogue.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Larger pictures are refused from their header, before anything is decoded.
constexpr int kLargestSide = 8192;
// With --keep-size the whole picture goes through the quantiser, which needs about 50 bytes a
// pixel at worst (every pixel another colour; bench/command_memory_bench): this keeps it under
// 256 MB.
constexpr std::int64_t kLargestKeptPixels = 2048 * 1536;

enum class Format { Pcx, Ilbm, Unknown };

// The viewer kind the output's extension names in the shell's kind table: PCX for the PCX
// viewer's, ILBM for the ILBM viewer's.
Format FormatOf(const fs::path& output) {
  std::string extension = output.extension().string();
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  const shell::EntryKind* kind = shell::KindOfExtension(extension);
  if (kind && kind->action == shell::PcxViewer) return Format::Pcx;
  if (kind && kind->action == shell::IlbmViewer) return Format::Ilbm;
  return Format::Unknown;
}

// The extensions of a kind, as "OUT.pcx", for the messages.
std::string Extensions(shell::ActionCode action) {
  std::string text;
  for (std::string_view extension : shell::KindOfAction(action)->extensions) {
    if (extension.empty()) continue;
    if (!text.empty()) text += " or ";
    text += extension;
  }
  return text;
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
        "Note: the viewers show at most %d x %d pixels of a picture in %d colours; the rest is "
        "cut off.\n",
        screen.width, screen.height, colours);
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
    const PngSize source = PictureReader().size(input);
    const std::string named = input.string() + " is " + SizeText(source) + " pixels; ";
    if (source.width > kLargestSide || source.height > kLargestSide)
      return {{}, named + "convert takes pictures up to " + SizeText({kLargestSide, kLargestSide})};
    if (options.keepSize && std::int64_t(source.width) * source.height > kLargestKeptPixels) {
      return {{},
              named + "with --keep-size convert takes at most " +
                  std::to_string(kLargestKeptPixels) + " pixels"};
    }
    const PngSize size = options.keepSize ? source : FittedSize(source, screen);
    if (format == Format::Ilbm && (size.width > screen.width || size.height > screen.height))
      return {{}, named + "an ILBM picture for the viewer is at most 320 x 200"};
    if (size.width != source.width || size.height != source.height) {
      std::printf(
          "Note: %s pixels are larger than the screen in %d colours (%s); the picture is scaled "
          "down to %s pixels (--keep-size keeps the size).\n",
          SizeText(source).c_str(), options.colours, SizeText(screen).c_str(),
          SizeText(size).c_str());
    }
    return {ReadPictureAtSize(input, source, size), {}};
  } catch (const std::bad_alloc&) {
    throw;  // the host is out of memory; not a fault of the input
  } catch (const std::exception& error) {
    return {{}, std::string("not a readable PNG or JPEG picture: ") + error.what()};
  }
}

// Palette colour 0 made the darkest colour (the borders' black), its pixels swapped with it.
void DarkestFirst(authoring::IndexedImage& image) {
  auto brightness = [](const authoring::Rgb& c) { return c.red * 3 + c.green * 6 + c.blue; };
  const auto darkest =
      std::min_element(image.palette.begin(), image.palette.end(),
                       [&](const auto& a, const auto& b) { return brightness(a) < brightness(b); });
  const auto index = std::uint8_t(darkest - image.palette.begin());
  if (index == 0) return;
  std::swap(image.palette[0], image.palette[index]);
  for (std::uint8_t& pixel : image.pixels) {
    if (pixel == 0) {
      pixel = index;
    } else if (pixel == index) {
      pixel = 0;
    }
  }
}

// The size that covers `area` with the picture's aspect (a side may pass it).
PngSize CoverSize(PngSize source, PngSize area) {
  const double scale =
      std::max(double(area.width) / source.width, double(area.height) / source.height);
  return {std::max(area.width, int(std::lround(source.width * scale))),
          std::max(area.height, int(std::lround(source.height * scale)))};
}

// The middle `area` of `image`.
authoring::RgbImage Cropped(const authoring::RgbImage& image, PngSize area) {
  authoring::RgbImage cut{area.width, area.height,
                          std::vector<authoring::Rgb>(std::size_t(area.width) * area.height)};
  const int left = (image.width - area.width) / 2, top = (image.height - area.height) / 2;
  for (int y = 0; y < area.height; ++y)
    std::copy_n(&image.at(left, top + y), area.width, &cut.at(0, y));
  return cut;
}

int Written(const fs::path& output, const authoring::Bytes& bytes, bool force) {
  if (const int failure = WriteOutputFile(output, bytes, force); failure != 0) {
    return Fail(failure == EEXIST
                    ? output.string() + " is in the way; --force replaces it"
                    : "cannot write " + output.string() + ": " + std::strerror(failure));
  }
  return Code(host::ExitStatus::Success);
}

int ConvertMenuBackground(const fs::path& input, const fs::path& output,
                          const ConvertOptions& options) {
  if (FormatOf(output) != Format::Pcx) return Fail("--menu writes a PCX: OUT must end in .pcx");
  const PngSize area{demo_disk::kMenuArtWidth, demo_disk::kMenuArtHeight};
  authoring::RgbImage art;
  try {
    const PngSize source = PictureReader().size(input);
    if (source.width > kLargestSide || source.height > kLargestSide)
      return Fail(input.string() + " is larger than " + SizeText({kLargestSide, kLargestSide}));
    art = Cropped(ReadPictureAtSize(input, source, CoverSize(source, area)), area);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    return Fail(std::string("not a readable PNG or JPEG picture: ") + error.what());
  }
  const authoring::Bytes bytes = demo_disk::MenuPictureWithArt(art, options.dither);
  if (const int status = Written(output, bytes, options.force); status != 0) return status;
  std::printf(
      "%s: menu background, 640 x 480 pixels, 16 colours, %zu bytes; the picture fills the %s "
      "above the buttons in palette slots 2 3 4 5 6 9 10 15, the menu keeps 0 1 7 8 11 12 13 14\n",
      output.string().c_str(), bytes.size(), SizeText(area).c_str());
  return Code(host::ExitStatus::Success);
}

}  // namespace

int RunConvertCommand(const fs::path& input, const fs::path& output,
                      const ConvertOptions& options) {
  const Format format = FormatOf(output);
  if (format == Format::Unknown) {
    return Fail(output.string() + ": the extension must be " + Extensions(shell::PcxViewer) +
                " (PCX), " + Extensions(shell::IlbmViewer) + " (ILBM)");
  }
  if (std::find(kConvertColours.begin(), kConvertColours.end(), options.colours) ==
      kConvertColours.end())
    return Fail("--colours must be " + std::to_string(kConvertColours[0]) + " or " +
                std::to_string(kConvertColours[1]));
  if (options.menu) return ConvertMenuBackground(input, output, options);
  if (options.forKind && (options.forKind == 'l') != (format == Format::Ilbm)) {
    return Fail(std::string("--for ") + options.forKind + " writes " +
                (options.forKind == 'l'
                     ? "an ILBM picture: OUT must end in " + Extensions(shell::IlbmViewer)
                     : std::string("a PCX picture: OUT must end in .pcx")));
  }
  const PngSize screen = ScreenOf(format, options.colours);
  Picture picture = ReadPicture(input, format, screen, options);
  if (!picture.refusal.empty()) return Fail(picture.refusal);
  authoring::RgbImage& image = picture.image;
  if (options.forKind && (image.width != screen.width || image.height != screen.height)) {
    std::printf("Note: %s pixels in the middle of a black screen of %s pixels.\n",
                SizeText({image.width, image.height}).c_str(), SizeText(screen).c_str());
    image = Padded(image, screen);
  }
  if (format == Format::Ilbm && (image.width != screen.width || image.height != screen.height)) {
    std::printf(
        "Note: %s pixels in the middle of a black picture of %s pixels, the only size the ILBM "
        "viewer reads.\n",
        SizeText({image.width, image.height}).c_str(), SizeText(screen).c_str());
    image = Padded(image, screen);
  }
  authoring::IndexedImage indexed = authoring::Quantize(image, {options.colours, options.dither});
  if (options.forKind) DarkestFirst(indexed);
  authoring::Bytes bytes;
  if (format == Format::Ilbm) {
    bytes = authoring::EncodeIlbm(indexed);
    if (bytes.size() > pictures::kIlbmLargestFileBytes) {
      return Fail("the ILBM picture would have " + std::to_string(bytes.size()) +
                  " bytes; the viewer holds at most " +
                  std::to_string(pictures::kIlbmLargestFileBytes) +
                  " (without --dither or with fewer colours it gets smaller)");
    }
  } else {
    Notes(image, options.colours);
    bytes =
        options.colours == 16 ? authoring::EncodePcx16(indexed) : authoring::EncodePcx256(indexed);
  }
  if (const int status = Written(output, bytes, options.force); status != 0) return status;
  std::printf("%s: %d x %d pixels, %d colours, %zu bytes\n", output.string().c_str(), image.width,
              image.height, options.colours, bytes.size());
  return Code(host::ExitStatus::Success);
}

}  // namespace app
