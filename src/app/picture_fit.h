#pragma once
// Fitting a picture to the screen it is shown on, for `diskmag convert`: the size a picture takes
// when scaled down to fit with its aspect as the monitor displays it, and the picture read from a
// PNG or JPEG straight at that size, row by row, so that a large picture never lies whole in
// memory.

#include <filesystem>

#include "authoring/image.h"
#include "authoring/picture_reader.h"
#include "authoring/png_reader.h"

namespace app {

using authoring::PngSize;

// The size of a picture of `source` square pixels on a screen of `screen` pixels shown at 4:3
// (a 320 × 200 screen's pixels are 1.2 times as tall as wide): `source` itself when it fits,
// otherwise the largest size that fits with the same displayed aspect.
PngSize FittedSize(PngSize source, PngSize screen);

// The PNG and JPEG readers, from the module "picture-reading" (opened on the first call; throws
// host::ModuleError, a std::runtime_error, when it cannot be).
const authoring::PictureReading& PictureReader();

// The PNG or JPEG of `source` size read at `size` (no larger): each pixel of the result is the
// average of the source pixels that fall on it. Throws std::runtime_error as ReadPictureRows does.
authoring::RgbImage ReadPictureAtSize(const std::filesystem::path& path, PngSize source,
                                      PngSize size);

}  // namespace app
