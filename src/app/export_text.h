#pragma once
// The text of a lister's entry for its export page: its lines as the lister stores and lays them
// out (read by the lister's own loading code on a fresh machine), and the two colours of its
// screen.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/runtime/short_string.h"
#include "platform/video/video.h"

namespace app {

// The lines of entry `fileName` for the text-mode lister (`article`: an article of
// "artikel.dat") or the graphics-mode lister (a text file), in UTF-8, each control code as its
// CP437 glyph. Empty when the lister could not read them.
std::vector<std::string> ListerLines(const platform::MachineConfig& machine, bool article,
                                     const platform::String255& fileName);

struct TextColours {
  std::uint32_t ink = 0xFFFFFF, paper = 0;  // 0xRRGGBB
};

// The commonest colour (by the palette: indices of one colour count together) of rows `top` …
// `bottom` − 1 of `frame` as the paper, the next as the ink.
TextColours ScreenColours(const platform::IndexedFrame& frame, int top, int bottom);

}  // namespace app
