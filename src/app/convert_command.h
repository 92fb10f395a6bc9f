#pragma once
// `diskmag convert IN.png OUT.pcx|OUT.lbm [--colours 16|256] [--dither] [--keep-size]`: a PNG
// picture made into a picture the viewers show. OUT's extension picks the format: .pcx a
// version-5 PCX (16 colours in four planes, or 256 colours in one plane with the palette after
// 0Ch), .lbm or .iff a 320×200 8-plane ByteRun1 IFF ILBM with a 256-entry CMAP.
//
// The PNG's header is read first: a picture beyond 8192 × 8192 is refused before it is decoded.
// A picture larger than the screen it is shown on (640 × 480 for 16 colours, 320 × 200 for 256
// and for ILBM) is scaled down to fit, with its aspect as displayed, while it is decoded (unless
// --keep-size); an ILBM picture smaller than 320 × 200 is put in the middle of a black one.
// OUT is written as a new file: one that is there already (or a link of that name) is in the
// way, unless --force, which replaces it atomically (written beside it, then renamed). Exit
// status 0, or 1 with a message.
//
// --for p|q|l makes the picture fill the screen of that entry's viewer whole: scaled down to fit
// and centred on black (640 × 480 for 16 colours, 320 × 200 for 256 and for ILBM), with palette
// colour 0 the darkest, so that the rows the display leaves untouched match the borders.
// --menu makes a menu background (OUT.pcx, 640 × 480, 16 colours): the picture covers the
// 640 × 178 above the buttons, scaled and cut to fill it, in the eight palette slots the menu
// does not draw with; the demo menu's panel, button faces and text colours keep their slots
// (docs/menu-picture.md). --menu-template OUT.png writes the layout to paint one by.

#include <array>
#include <filesystem>

namespace app {

// The colour counts convert makes: 16 in four planes, 256 in one.
inline constexpr std::array<int, 2> kConvertColours = {16, 256};

struct ConvertOptions {
  int colours = 256;  // one of kConvertColours
  bool dither = false;
  bool keepSize = false;      // no scaling down to the screen
  bool force = false;         // OUT replaced atomically when it is there
  char forKind = 0;           // 'p', 'q' or 'l': the whole screen of that entry's viewer; 0 none
  bool menu = false;          // a menu background that keeps the menu's palette slots
  bool menuTemplate = false;  // IN is the PNG of the menu's layout to write
};

int RunConvertCommand(const std::filesystem::path& input, const std::filesystem::path& output,
                      const ConvertOptions& options);

}  // namespace app
