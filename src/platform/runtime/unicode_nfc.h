#pragma once
// Unicode text brought to its canonical composed form (NFC): a letter written as a base letter
// and combining marks, as some host file systems store names, becomes the one precomposed letter
// Unicode has for it, so that names compare as they read.

#include <string>
#include <string_view>

namespace platform {

std::u32string CanonicalComposition(std::u32string_view text);

}  // namespace platform
