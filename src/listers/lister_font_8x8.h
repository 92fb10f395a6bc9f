#pragma once
#include <array>
#include <cstdint>
namespace listers {
// The graphics-mode lister's own 8×8 CP437 font: glyph c in bytes 8c … 8c + 7.
extern const std::array<std::uint8_t, 2048> ListerFont8x8;
}  // namespace listers
