// PNG screenshots through libpng: 8-bit RGB rows from the frame's 0x00RRGGBB pixels.

#include "host/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

namespace host {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// The whole picture as RGB bytes, row after row.
std::vector<png_byte> RgbBytes(const platform::Frame& frame) {
  std::vector<png_byte> bytes(frame.pixels.size() * 3);
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
    bytes[3 * i] = png_byte(frame.pixels[i] >> 16);
    bytes[3 * i + 1] = png_byte(frame.pixels[i] >> 8);
    bytes[3 * i + 2] = png_byte(frame.pixels[i]);
  }
  return bytes;
}

// Writes the image from `rows`; false when libpng reports an error (it longjmps back here, so
// this function holds nothing that needs a destructor).
bool Encode(std::FILE* file, const platform::Frame& frame, png_bytepp rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(frame.width), png_uint_32(frame.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The fastest deflate level without row filters: a screenshot takes about a fifth of the
  // default's time; pictures come out about as small, flat screens up to a few KB larger.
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
  std::vector<png_byte> bytes = RgbBytes(frame);
  std::vector<png_bytep> rows(std::size_t(frame.height));
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = bytes.data() + y * frame.width * 3;
  // The screenshot folder is made when the first picture goes into it.
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
  if (!file || !Encode(file.get(), frame, rows.data()) || std::fflush(file.get()) != 0) {
    std::fprintf(stderr, "diskmag: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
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
