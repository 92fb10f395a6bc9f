#pragma once
// Reads baseline and progressive JPEG files as RGB (libjpeg-turbo; greyscale and CMYK are
// converted by the library): the size from the header alone, or the rows one at a time, top
// down, as they are decoded.

#include <filesystem>

#include "authoring/png_reader.h"

namespace authoring {

// Each throws std::runtime_error with the library's reason when the file is not a readable JPEG.
PngSize ReadJpegSize(const std::filesystem::path& path);
// `size` is what ReadJpegSize gave; a file whose header says otherwise by now is refused.
void ReadJpegRows(const std::filesystem::path& path, PngSize size, const PngRowSink& sink);

}  // namespace authoring
