#pragma once
// The menu picture's palette as the menu's text uses it: each text slot of the list (headings,
// titles, and both highlighted) against the slot it is drawn on, by the contrast ratio of their
// relative luminances (the WCAG formula, on the colours the screen shows). Below 3:1 the text is
// hard to read.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pictures/pcx_header.h"
#include "pictures/picture_probe.h"

namespace app {

using pictures::FileBytes;
using pictures::PictureSample;

inline constexpr double kLeastTextContrast = 3.0;

struct ShownColour {
  std::uint8_t red = 0, green = 0, blue = 0;  // 8 bits each, as the screen shows them
};

// The 16 colours a version-5 16-colour PCX header gives the screen (each 8-bit value cut to the
// DAC's 6 bits and shown as 8 again).
std::array<ShownColour, 16> ShownHeaderPalette(const pictures::PcxHeader& header);

double RelativeLuminance(ShownColour colour);
double ContrastRatio(ShownColour a, ShownColour b);

// One sentence per text slot below kLeastTextContrast; none for a readable menu.
std::vector<std::string> MenuContrastProblems(const PictureSample& file);

}  // namespace app
