#pragma once
#include <cstdint>

#include "platform/runtime/short_string.h"
namespace listers {
// Shows article `name` of "artikel.dat" in 80×25 text, in `attribute`, until Esc or the right
// mouse button.
void ShowArticle(const platform::String255& name, std::uint8_t attribute);
// Back to the start state (no article open, the cursor flag clear).
void ResetTextLister();
}  // namespace listers
