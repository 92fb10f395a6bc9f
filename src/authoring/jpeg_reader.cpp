// libjpeg reports a fault through its error_exit hook, which must not return; it jumps back to
// the setjmp of the one function that works with the decompressor. That function holds no
// object with a destructor across the jump: its file, row buffer and decompressor are released
// by hand on both ways out, and the reason travels in a plain buffer.

#include "authoring/jpeg_reader.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace authoring {
namespace {

struct ErrorJump {
  jpeg_error_mgr manager;  // first, so the library's pointer is ours too
  std::jmp_buf jump;
  char reason[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr info) {
  auto* error = reinterpret_cast<ErrorJump*>(info->err);
  (*info->err->format_message)(info, error->reason);
  std::longjmp(error->jump, 1);
}

void Silent(j_common_ptr, int) {}

// Decodes `path`: its size into `size`, and with `sink` every row. Returns false with `reason`
// filled when the library gave up.
bool Decode(const std::filesystem::path& path, PngSize& size, const PngRowSink* sink,
            std::string& reason) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    reason = "cannot open " + path.string();
    return false;
  }
  jpeg_decompress_struct info{};
  ErrorJump error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = ErrorExit;
  error.manager.emit_message = Silent;
  // Set after the setjmp and read after the jump: volatile.
  JSAMPLE* volatile row = nullptr;
  Rgb* volatile pixels = nullptr;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    delete[] row;
    delete[] pixels;
    reason = error.reason;
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  if (!sink) {
    size = {int(info.image_width), int(info.image_height)};
  } else if (int(info.image_width) != size.width || int(info.image_height) != size.height) {
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    reason = "the picture's size changed while it was read";
    return false;
  } else {
    jpeg_start_decompress(&info);
    const std::size_t width = info.output_width;
    row = new JSAMPLE[width * 3];
    pixels = new Rgb[width];
    while (info.output_scanline < info.output_height) {
      const int y = int(info.output_scanline);
      JSAMPROW rows[1] = {row};
      jpeg_read_scanlines(&info, rows, 1);
      for (std::size_t x = 0; x < width; ++x)
        pixels[x] = {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
      (*sink)(y, 0, 1, pixels, int(width));
    }
    jpeg_finish_decompress(&info);
    delete[] row;
    delete[] pixels;
  }
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return true;
}

}  // namespace

PngSize ReadJpegSize(const std::filesystem::path& path) {
  PngSize size;
  std::string reason;
  if (!Decode(path, size, nullptr, reason)) throw std::runtime_error(reason);
  return size;
}

void ReadJpegRows(const std::filesystem::path& path, PngSize size, const PngRowSink& sink) {
  std::string reason;
  if (!Decode(path, size, &sink, reason)) throw std::runtime_error(reason);
}

}  // namespace authoring
