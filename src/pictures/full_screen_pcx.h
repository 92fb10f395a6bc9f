#pragma once
#include <cstdint>

#include "platform/runtime/short_string.h"
namespace pictures {
// Shows a PCX picture on the whole screen in the mode its header asks for (menu background and
// kind p entries); appends ".PCX" to a name without a dot.
void ShowFullScreenPcx(const platform::String255& fileName);

// The name the display opens for `fileName`: ".PCX" appended when it has no dot.
platform::String255 FullScreenPcxName(const platform::String255& fileName);
// Back to the start state (no picture open).
void ResetFullScreenPcx();
}  // namespace pictures
