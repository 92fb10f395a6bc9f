#pragma once
#include <cstdint>

#include "pictures/pcx_header.h"
#include "platform/runtime/short_string.h"
namespace pictures {
// What it takes from the heap: the header block, the read buffer and, for a 256-colour picture,
// the palette (kPcxPaletteBytes).
inline constexpr std::uint16_t kPcxReadBufferBytes = 4097;
// The PCX viewer of kind q entries: format and adapter checks, one of five display paths, then
// one keystroke through INT 16h. Stops the program with a German message where it cannot show.
void ShowPcx(const platform::String255& fileName);
// Back to the start state (no picture open).
void ResetPcxViewer();
}  // namespace pictures
