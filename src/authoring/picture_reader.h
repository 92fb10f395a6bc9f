#pragma once
// The pictures `convert` takes: PNG and JPEG, told by their first bytes (not by the name). Any
// other file is refused with a message that names the two.

#include <filesystem>

#include "authoring/png_reader.h"

namespace authoring {

enum class PictureFormat { Png, Jpeg };

// Throws std::runtime_error for a file that is neither (or cannot be read).
PictureFormat SniffPictureFormat(const std::filesystem::path& path);
PngSize ReadPictureSize(const std::filesystem::path& path);
// Rows as ReadPngRows gives them (a JPEG's whole and top down).
void ReadPictureRows(const std::filesystem::path& path, PngSize size, const PngRowSink& sink);
RgbImage ReadPicture(const std::filesystem::path& path);

}  // namespace authoring
