/*
 * Chooses the PNG or the JPEG reader for a picture by its signature and passes the call on. Each
 * public function sniffs the file afresh and the chosen reader opens it again, so nothing is kept
 * between calls.
 */
#include "authoring/picture_reader.h"

#include <fstream>
#include <stdexcept>
#include <string_view>

#include "authoring/jpeg_reader.h"

namespace authoring {

PictureFormat SniffPictureFormat(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  char start[8] = {};
  file.read(start, sizeof start);
  // Only the bytes really read are compared, so a file shorter than eight bytes cannot match on
  // leftover zeros.
  const std::string_view bytes(start, std::size_t(file.gcount()));
  if (bytes.starts_with("\x89PNG\r\n\x1A\n")) return PictureFormat::Png;
  if (bytes.starts_with("\xFF\xD8\xFF")) return PictureFormat::Jpeg;
  // An empty file ends here too, as does one that did not open.
  if (!file && bytes.empty()) throw std::runtime_error("cannot read " + path.string());
  throw std::runtime_error(path.string() +
                           " is neither a PNG nor a JPEG picture (convert takes those two)");
}

PngSize ReadPictureSize(const std::filesystem::path& path) {
  return SniffPictureFormat(path) == PictureFormat::Png ? ReadPngSize(path) : ReadJpegSize(path);
}

void ReadPictureRows(const std::filesystem::path& path, PngSize size, const PngRowSink& sink) {
  if (SniffPictureFormat(path) == PictureFormat::Png) return ReadPngRows(path, size, sink);
  ReadJpegRows(path, size, sink);
}

RgbImage ReadPicture(const std::filesystem::path& path) {
  if (SniffPictureFormat(path) == PictureFormat::Png) return ReadPng(path);
  const PngSize size = ReadJpegSize(path);
  RgbImage image{size.width, size.height,
                 std::vector<Rgb>(std::size_t(size.width) * std::size_t(size.height))};
  // JPEG rows come whole, so first column and step are ignored; ReadJpegRows refuses a changed
  // size, which keeps the copy inside the image.
  ReadJpegRows(path, size, [&](int y, int, int, const Rgb* pixels, int count) {
    std::copy_n(pixels, count, &image.at(0, y));
  });
  return image;
}

}  // namespace authoring
