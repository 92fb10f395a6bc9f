#pragma once
#include "platform/runtime/short_string.h"
namespace pictures {
// Shows a 320×200 8-plane IFF ILBM picture in mode 13h (already set by the caller). No key wait.
void ShowIlbm(const platform::String255& fileName, bool withPalette, bool withPicture);
}  // namespace pictures
