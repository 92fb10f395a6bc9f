#pragma once
// Writes a rendered frame as a PNG: palette indices as a palette image, colours as RGB.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "platform/video/video.h"

namespace host {

// The PNG file's bytes of an indexed frame; empty when the frame holds no picture.
std::vector<std::uint8_t> PngBytes(const platform::IndexedFrame& frame);

// Returns false (with a line on standard error) when the file cannot be written.
bool WritePng(const std::filesystem::path& path, const platform::IndexedFrame& frame);
bool WritePng(const std::filesystem::path& path, const platform::Frame& frame);  // as RGB

// The next free numbered name "diskmag-0001.png", … in `folder` (never overwrites).
std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder);

}  // namespace host
