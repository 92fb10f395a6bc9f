#pragma once
// Reads a PNG file of any colour type into RGB (libpng; alpha is dropped over black).

#include <filesystem>

#include "authoring/image.h"

namespace authoring {

// Throws std::runtime_error with a readable reason when the file is not a readable PNG.
RgbImage ReadPng(const std::filesystem::path& path);

}  // namespace authoring
