// PNG screenshots through libpng from the frame's 0x00RRGGBB pixels: palette images of 8-bit
// indices (a screen has at most 256 colours), RGB rows for a frame with more.

#include "host/png_writer.h"

#include <png.h>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace host {
namespace {

// The picture as palette indices with its colours, row after row, when it has at most 256
// colours (every screen of the emulated adapters has), else as RGB bytes.
struct Pixels {
  std::vector<png_color> palette;  // empty: `bytes` are RGB
  std::vector<png_byte> bytes;
};

// Colour → palette index, open addressing in a table four times the palette's size.
class PaletteIndex {
 public:
  // The colour's index, a new one when it is new; -1 when the palette is full.
  int Find(std::uint32_t colour, std::vector<png_color>& palette) {
    std::uint32_t slot = (colour * 2654435761u) >> (32 - kSlotBits);
    while (used_[slot]) {
      if (colours_[slot] == colour) return indices_[slot];
      slot = (slot + 1) & (kSlots - 1);
    }
    if (palette.size() == 256) return -1;
    used_[slot] = true;
    colours_[slot] = colour;
    indices_[slot] = png_byte(palette.size());
    palette.push_back({png_byte(colour >> 16), png_byte(colour >> 8), png_byte(colour)});
    return indices_[slot];
  }

 private:
  static constexpr int kSlotBits = 10, kSlots = 1 << kSlotBits;
  std::array<bool, kSlots> used_{};
  std::array<std::uint32_t, kSlots> colours_{};
  std::array<png_byte, kSlots> indices_{};
};

Pixels IndexedPixels(const platform::Frame& frame) {
  Pixels out;
  out.bytes.resize(frame.pixels.size());
  PaletteIndex palette;
  std::uint32_t last = 0;
  int lastIndex = -1;
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
    const std::uint32_t colour = frame.pixels[i];
    if (lastIndex < 0 || colour != last) {
      lastIndex = palette.Find(colour, out.palette);
      if (lastIndex < 0) return {};
      last = colour;
    }
    out.bytes[i] = png_byte(lastIndex);
  }
  return out;
}

Pixels PicturePixels(const platform::Frame& frame) {
  Pixels out = IndexedPixels(frame);
  if (!out.palette.empty()) return out;
  out.bytes.resize(frame.pixels.size() * 3);
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
    out.bytes[3 * i] = png_byte(frame.pixels[i] >> 16);
    out.bytes[3 * i + 1] = png_byte(frame.pixels[i] >> 8);
    out.bytes[3 * i + 2] = png_byte(frame.pixels[i]);
  }
  return out;
}

// Writes the image from `rows`; false when libpng reports an error (it longjmps back here, so
// this function holds nothing that needs a destructor).
bool Encode(std::FILE* file, const platform::Frame& frame, const Pixels& pixels, png_bytepp rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  const bool indexed = !pixels.palette.empty();
  png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8,
               indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (indexed) png_set_PLTE(png, info, pixels.palette.data(), int(pixels.palette.size()));
  // The fastest deflate level without row filters: with palette indices a screenshot takes a
  // small part of the default's time and comes out smaller than RGB rows at the default level.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePng(const std::filesystem::path& path, const platform::Frame& frame) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() != std::size_t(frame.width) * std::size_t(frame.height)) {
    std::fprintf(stderr, "diskmag: no picture to write to %s\n", path.string().c_str());
    return false;
  }
  const Pixels pixels = PicturePixels(frame);
  const std::size_t rowBytes = pixels.bytes.size() / std::size_t(frame.height);
  std::vector<png_bytep> rows(std::size_t(frame.height));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    rows[y] = const_cast<png_bytep>(pixels.bytes.data()) + y * rowBytes;
  }
  // The screenshot folder is made when the first picture goes into it.
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  errno = 0;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool written = file != nullptr && Encode(file, frame, pixels, rows.data());
  if (file != nullptr) written = std::fclose(file) == 0 && written;
  if (!written) {
    std::fprintf(stderr, "diskmag: cannot write %s: %s\n", path.string().c_str(),
                 errno != 0 ? std::strerror(errno) : "the picture could not be encoded");
  }
  return written;
}

std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder) {
  for (int number = 1;; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "diskmag-%04d.png", number);
    std::filesystem::path candidate = folder / name;
    std::error_code error;
    if (!std::filesystem::exists(candidate, error) && !error) return candidate;
  }
}

}  // namespace host
