#pragma once
#include <cstdint>

#include "platform/runtime/short_string.h"
namespace pictures {
// The line buffer it takes from the heap for each picture.
inline constexpr std::uint16_t kFullScreenLineBufferBytes = 4096;
// Shows a PCX picture on the whole screen in the mode its header asks for (menu background and
// kind p entries); appends ".PCX" to a name without a dot.
void ShowFullScreenPcx(const platform::String255& fileName);
// Back to the start state (no picture open).
void ResetFullScreenPcx();
}  // namespace pictures
