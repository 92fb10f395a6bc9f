#pragma once
#include <cstdint>

#include "platform/runtime/short_string.h"
namespace listers {
// Shows a text file on the 640×480 16-colour screen from cell row `firstRow`, paged by keys and
// the three mouse fields, until Esc or "Ende".
void ShowTextFile(const platform::String255& fileName, std::uint8_t firstRow);
// Back to the start state.
void ResetGraphicsLister();
}  // namespace listers
