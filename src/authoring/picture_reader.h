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

// The three readers as the module "picture-reading" hands them over: it links libpng and
// libjpeg, which no other run loads. Its one entry point, kPictureReadingSymbol, is a
// PictureReadingFunction.
struct PictureReading {
  PngSize (*size)(const std::filesystem::path& path);
  void (*rows)(const std::filesystem::path& path, PngSize size, const PngRowSink& sink);
  RgbImage (*read)(const std::filesystem::path& path);
};
using PictureReadingFunction = const PictureReading*();
inline constexpr const char* kPictureReadingModule = "picture-reading";
inline constexpr const char* kPictureReadingSymbol = "diskmag_picture_reading";

}  // namespace authoring
