#pragma once
#include "platform/runtime/short_string.h"
namespace pictures {
// The PCX viewer of kind q entries: format and adapter checks, one of five display paths, then
// one keystroke through INT 16h. Stops the program with a German message where it cannot show.
void ShowPcx(const platform::String255& fileName);
// Back to the start state (no picture open).
void ResetPcxViewer();
}  // namespace pictures
