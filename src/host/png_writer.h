#pragma once
// Writes a rendered frame as a palette PNG.

#include <filesystem>

#include "platform/video/video.h"

namespace host {

// Returns false (with a line on standard error) when the file cannot be written.
bool WritePng(const std::filesystem::path& path, const platform::IndexedFrame& frame);

// The next free numbered name "diskmag-0001.png", … in `folder` (never overwrites).
std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder);

}  // namespace host
