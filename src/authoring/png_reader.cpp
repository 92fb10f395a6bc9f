// libpng's progressive-free reading, row by row: the transformations make every colour type into
// 8-bit RGBA, and alpha is then laid over black. Interlaced pictures are read pass by pass
// without libpng's interlace handling (which would need the whole picture in memory); the
// pass's rows are handed on with the columns they fill.
//
// libpng reports errors by longjmp into the function that called setjmp, so the decoding runs in
// one function that owns nothing with a destructor; its buffers belong to the caller.

#include "authoring/png_reader.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace authoring {
namespace {

struct Decoding {
  std::FILE* file;
  bool headerOnly;
  const PngRowSink* sink;
  std::vector<png_byte>* row;  // one decoded RGBA row
  std::vector<Rgb>* pixels;    // the same row over black
  PngSize size;
  PngSize expected;  // rows are read only when the header still gives this size
  char message[200];
};

void OnError(png_structp png, png_const_charp message) {
  auto* decoding = static_cast<Decoding*>(png_get_error_ptr(png));
  std::snprintf(decoding->message, sizeof decoding->message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void ToRgbaEightBit(png_structp png, png_infop info) {
  png_set_expand(png);  // palette to RGB, small greys to 8 bits, tRNS to alpha
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  if ((png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) == 0 &&
      !png_get_valid(png, info, PNG_INFO_tRNS)) {
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_read_update_info(png, info);
}

void HandRow(Decoding& d, int y, int firstX, int stepX, int count) {
  const png_byte* rgba = d.row->data();
  for (int i = 0; i < count; ++i, rgba += 4) {
    const int alpha = rgba[3];
    (*d.pixels)[std::size_t(i)] = {std::uint8_t((rgba[0] * alpha + 127) / 255),
                                   std::uint8_t((rgba[1] * alpha + 127) / 255),
                                   std::uint8_t((rgba[2] * alpha + 127) / 255)};
  }
  (*d.sink)(y, firstX, stepX, d.pixels->data(), count);
}

// false with d.message on a damaged or unreadable file.
bool Decode(Decoding& d) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, d.file);
  png_read_info(png, info);
  d.size = {int(png_get_image_width(png, info)), int(png_get_image_height(png, info))};
  if (!d.headerOnly && (d.size.width != d.expected.width || d.size.height != d.expected.height)) {
    std::snprintf(d.message, sizeof d.message, "the file changed while it was read");
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (!d.headerOnly) {
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    ToRgbaEightBit(png, info);
    d.row->resize(png_get_rowbytes(png, info));
    d.pixels->resize(std::size_t(d.size.width));
    const png_uint_32 width = png_uint_32(d.size.width), height = png_uint_32(d.size.height);
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
      const png_uint_32 columns = interlaced ? PNG_PASS_COLS(width, pass) : width;
      const png_uint_32 rows = interlaced ? PNG_PASS_ROWS(height, pass) : height;
      if (columns == 0) continue;
      for (png_uint_32 r = 0; r < rows; ++r) {
        png_read_row(png, d.row->data(), nullptr);
        const int y = int(interlaced ? PNG_ROW_FROM_PASS_ROW(r, pass) : r);
        const int firstX = interlaced ? int(PNG_PASS_START_COL(pass)) : 0;
        const int stepX = interlaced ? 1 << PNG_PASS_COL_SHIFT(pass) : 1;
        HandRow(d, y, firstX, stepX, int(columns));
      }
    }
    png_read_end(png, nullptr);
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

PngSize Read(const std::filesystem::path& path, PngSize expected, const PngRowSink* sink) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) throw std::runtime_error("cannot open " + path.string());
  std::vector<png_byte> row;
  std::vector<Rgb> pixels;
  Decoding decoding{file.get(), sink == nullptr, sink, &row, &pixels, {},
                    expected,   "not a PNG file"};
  if (!Decode(decoding)) throw std::runtime_error(path.string() + ": " + decoding.message);
  return decoding.size;
}

}  // namespace

PngSize ReadPngSize(const std::filesystem::path& path) { return Read(path, {}, nullptr); }

void ReadPngRows(const std::filesystem::path& path, PngSize size, const PngRowSink& sink) {
  Read(path, size, &sink);
}

RgbImage ReadPng(const std::filesystem::path& path) {
  RgbImage image;
  const PngRowSink store = [&](int y, int firstX, int stepX, const Rgb* pixels, int count) {
    for (int i = 0; i < count; ++i) image.at(firstX + i * stepX, y) = pixels[i];
  };
  const PngSize size = ReadPngSize(path);
  image = {size.width, size.height, std::vector<Rgb>(std::size_t(size.width) * size.height)};
  ReadPngRows(path, size, store);
  return image;
}

}  // namespace authoring
