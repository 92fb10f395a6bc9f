#pragma once
// The web fonts of the program's two glyph tables (TextModeFont.woff, ListerFont8x8.woff), made
// at build time by tools/web_fonts/ and compiled into the program (diskmag_web_fonts), for the
// exported pages' text.

#include <array>
#include <cstddef>
#include <span>

namespace web_fonts {

struct EmbeddedFile {
  const char* name;  // "TextModeFont.woff", "ListerFont8x8.woff"
  const unsigned char* bytes;
  std::size_t size;
};

// Both fonts, sorted by name.
std::span<const EmbeddedFile> Files();

}  // namespace web_fonts
