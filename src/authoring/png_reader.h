#pragma once
// Reads PNG files of any colour type as RGB (libpng; alpha is dropped over black): the size from
// the header alone, the rows one at a time as they are decoded, or the whole picture.

#include <filesystem>
#include <functional>

#include "authoring/image.h"

namespace authoring {

struct PngSize {
  int width = 0;
  int height = 0;
};

// One decoded row: the pixels at (firstX + i * stepX, y) for i below count. A plain picture gives
// every row whole (firstX 0, stepX 1) from the top; an interlaced one gives its seven passes'
// rows one after the other, each pass a part of the rows and columns.
using PngRowSink = std::function<void(int y, int firstX, int stepX, const Rgb* pixels, int count)>;

// Each throws std::runtime_error with a readable reason when the file is not a readable PNG.
PngSize ReadPngSize(const std::filesystem::path& path);
// `size` is what ReadPngSize gave: a file whose header says otherwise by now is refused, so the
// sink never sees a row or column outside it.
void ReadPngRows(const std::filesystem::path& path, PngSize size, const PngRowSink& sink);
RgbImage ReadPng(const std::filesystem::path& path);

}  // namespace authoring
