#pragma once
#include <cstdint>

#include "platform/runtime/short_string.h"
namespace pictures {
// The viewer reads the whole file into one heap block of its size and this many bytes more.
inline constexpr std::uint32_t kIlbmSpareBytes = 30;
// What ShowIlbm puts on the screen once it has found every id it needs.
enum class IlbmParts { PictureAndPalette, PictureOnly, PaletteOnly };

// Shows a 320×200 8-plane IFF ILBM picture in mode 13h (already set by the caller). No key wait.
void ShowIlbm(const platform::String255& fileName, IlbmParts parts = IlbmParts::PictureAndPalette);
// Back to the start state (no picture open).
void ResetIlbmViewer();
}  // namespace pictures
