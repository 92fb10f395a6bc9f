#pragma once
// How the export's pages show a screen: at 4:3 as a monitor does, its width a whole multiple of
// the frame's, so that no pixel column is dropped; and a screen's text (ScreenCells, the shared
// screen-text reader) as HTML that looks like the screen and stays text: its rows in a web font
// of the program's own glyph table, one cell a glyph's advance, each cell in the colours the
// screen shows it in.

#include <cstdint>
#include <span>
#include <string>

#include "platform/runtime/screen_text.h"
#include "platform/video/video.h"

namespace app {

struct ShownSize {
  int width = 0, height = 0;  // CSS pixels
};
// The size a screen `frameWidth` pixels wide is shown at: the smallest whole multiple of its
// width that is at least 640, and 3/4 of that high.
ShownSize ShownSizeOf(int frameWidth);

// A glyph table of the program and the web font made of it (tools/web_fonts/).
struct ScreenFont {
  const char* family;  // also the font file's name without ".woff"
  std::span<const std::uint8_t> glyphs;
  int glyphRows;  // glyph c in bytes glyphRows × c …, bit 7 the leftmost pixel
};
extern const ScreenFont kTextModeScreenFont;  // TextModeFont, the article lister's screen
extern const ScreenFont kListerScreenFont;    // ListerFont8x8, the graphics lister's

// The @font-face rule of `font`, its file beside the page.
std::string FontFaceRule(const ScreenFont& font);

// The rows of `cells` as they stand on `frame` (from the first row to the last), shown in
// `font` at the screen's shown size, each cell's ink and paper read from the frame where the
// glyph has set and clear pixels. Empty when the font's cells are not the screen's.
std::string ScreenTextHtml(const platform::IndexedFrame& frame,
                           const platform::ScreenTextCells& cells, const ScreenFont& font);

}  // namespace app
