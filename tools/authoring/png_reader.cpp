#include "authoring/png_reader.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace authoring {

RgbImage ReadPng(const std::filesystem::path& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) throw std::runtime_error("cannot open " + path.string());
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_stdio(&png, file.get())) {
    throw std::runtime_error(path.string() + ": " + png.message);
  }
  png.format = PNG_FORMAT_RGB;
  RgbImage image{int(png.width), int(png.height), std::vector<Rgb>(std::size_t(png.width) * png.height)};
  png_color black{0, 0, 0};
  if (!png_image_finish_read(&png, &black, image.pixels.data(), 0, nullptr)) {
    std::string reason = png.message;
    png_image_free(&png);
    throw std::runtime_error(path.string() + ": " + reason);
  }
  return image;
}

}  // namespace authoring
