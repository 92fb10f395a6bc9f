// RenderFrame: picks the picture by CurrentDisplay() and draws it at the mode's native size.
//   text      — RenderText: each cell's glyph from the font memory (user font or BIOS font), the
//               ninth column of line-graphics characters, blinking or bright backgrounds, and the
//               cursor; the Hercules card's monochrome text takes its own attribute rules.
//   planar    — RenderPlanar: eight pixels at a time from one interleaved word of the four planes;
//               the bits are spread into nibbles by table (two planes a lookup) and turned into
//               colours two at a time;
//               a row whose plane bytes equal the row above repeats its pixels.
//   linear    — RenderLinear: mode 13h through the DAC, four pixels from each plane word.
//   Hercules  — RenderHercules: the shown page, lit pixels white.
// The colours are worked out once per frame; the overscan border is not drawn. Each renderer
// draws into a Frame (colours) or an IndexedFrame (palette indices, the colours as its palette)
// alike: it names its colours once through Inks and writes the values Inks gives.
// RenderFrameIfChanged keeps a copy of every input of the last picture it rendered and renders
// only when one of them differs.

#include "platform/video/render.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/video/fonts/bios_fonts.h"
#include "platform/video/hercules.h"
#include "platform/video/vga_attribute.h"
#include "platform/video/vga_crtc.h"
#include "platform/video/vga_memory.h"
#include "platform/video/video.h"
#include "platform/video/video_modes.h"

namespace platform {
namespace {

constexpr std::uint32_t kBlack = 0x000000, kMonoNormal = 0xAAAAAA, kMonoBright = 0xFFFFFF;
constexpr int kCursorBlinkFrames = 16, kCharacterBlinkFrames = 32;

// SpreadTwo()[b0 | b1 << 8]: the eight bits of two planes' bytes, leftmost pixel first, b0's in
// bit 0 and b1's in bit 1 of pixel i's nibble i. Planes 2 and 3 are the same shifted by 2, so
// eight pixels of four planes take two lookups. Built at the first use from one plane's spread
// bytes, on the heap: a compiler folds a static array's initialisation into 256 KB of data in
// the binary, which the web page would carry.
const std::vector<std::uint32_t>& SpreadTwo() {
  static const std::vector<std::uint32_t> table = [] {
    std::array<std::uint32_t, 256> one{};
    for (std::uint32_t b = 0; b < one.size(); ++b) {
      for (int i = 0; i < 8; ++i) {
        if (b & (0x80 >> i)) one[b] |= 1u << (4 * i);
      }
    }
    std::vector<std::uint32_t> spread(0x10000);
    for (std::uint32_t b = 0; b < spread.size(); ++b) spread[b] = one[b & 0xFF] | one[b >> 8] << 1;
    return spread;
  }();
  return table;
}

// The values written for the colours a renderer draws with, in their order: each colour itself
// into a Frame; its index into an IndexedFrame, whose palette becomes `colours`.
using InkValues = std::array<std::uint32_t, 256>;
template <class Picture>
InkValues Inks(Picture& frame, std::span<const std::uint32_t> colours) {
  InkValues inks{};
  if constexpr (std::is_same_v<Picture, IndexedFrame>) {
    frame.palette.assign(colours.begin(), colours.end());
    for (std::size_t i = 0; i < colours.size(); ++i) inks[i] = std::uint32_t(i);
  } else {
    std::copy(colours.begin(), colours.end(), inks.begin());
  }
  return inks;
}
template <class Picture>
InkValues Inks(Picture& frame, std::initializer_list<std::uint32_t> colours) {
  return Inks(frame, std::span(colours.begin(), colours.size()));
}

template <class Picture>
void Resize(Picture& frame, int width, int height) {
  frame.width = width;
  frame.height = height;
  frame.pixels.resize(std::size_t(width) * height);
}

template <class Picture>
void FillBlack(Picture& frame) {
  const InkValues inks = Inks(frame, {kBlack});
  std::fill(frame.pixels.begin(), frame.pixels.end(), typename Picture::Pixel(inks[0]));
}

// How one attribute byte shows on a text screen (ink values).
struct AttributeLook {
  std::uint32_t foreground = 0, background = 0;
  bool blinks = false, underline = false;
};
using AttributeLooks = std::array<AttributeLook, 256>;

template <class Picture>
AttributeLooks ColourLooks(Picture& frame) {
  const std::array<std::uint32_t, 16> attributeColours = AttributeColours();
  const InkValues colours = Inks(frame, attributeColours);
  const bool blinking = AttributeController().registers[kAttrModeControl] & 0x08;
  AttributeLooks looks;
  for (int a = 0; a < 256; ++a) {
    looks[a].foreground = colours[a & 0x0F];
    looks[a].background = colours[blinking ? (a >> 4) & 0x07 : a >> 4];
    looks[a].blinks = blinking && (a & 0x80);
  }
  return looks;
}

// The monochrome display's rules: 70h reverse video, 00h (and 08h, 80h, 88h) nothing, bit 3
// bright, low bits 001 underlined, bit 7 blinking (or a bright background for reverse video).
template <class Picture>
AttributeLooks MonochromeLooks(Picture& frame) {
  const InkValues inks = Inks(frame, {kBlack, kMonoNormal, kMonoBright});
  const std::uint32_t black = inks[0], normal = inks[1], bright = inks[2];
  const bool blinking = Hercules().modeControl & 0x20;
  AttributeLooks looks;
  for (int a = 0; a < 256; ++a) {
    AttributeLook& look = looks[a];
    const std::uint32_t ink = (a & 0x08) ? bright : normal;
    if ((a & 0x77) == 0x70) {
      look.foreground = black;
      look.background = (!blinking && (a & 0x80)) ? bright : normal;
    } else if ((a & 0x77) != 0) {
      look.foreground = ink;
      look.background = black;
      look.underline = (a & 0x07) == 0x01;
    } else {
      look.foreground = look.background = black;
    }
    look.blinks = blinking && (a & 0x80);
  }
  return looks;
}

// The Hercules card's character generator: the BIOS font's 14-row cells in the font layout.
const std::array<std::uint8_t, 256 * kFontGlyphBytes>& MonochromeFont() {
  static const auto font = [] {
    std::array<std::uint8_t, 256 * kFontGlyphBytes> glyphs{};
    for (int c = 0; c < 256; ++c) {
      for (int row = 0; row < 14; ++row) {
        glyphs[c * kFontGlyphBytes + row] = BiosGlyphRow(std::uint8_t(c), row, 14);
      }
    }
    return glyphs;
  }();
  return font;
}

struct TextScreen {
  const std::uint8_t* cells = nullptr;  // 32 KB of character and attribute bytes
  const std::uint8_t* font = nullptr;   // 256 glyphs of kFontGlyphBytes
  int columns = 80, rows = 25, cellWidth = 9, cellHeight = 16;
  std::uint16_t startCell = 0, cursorCell = 0;
  std::uint8_t cursorStart = 0, cursorEnd = 0;  // the cursor registers
  bool lineGraphics = false;                    // the ninth column repeats the eighth for C0h–DFh
  int underlineRow = 0;
};

// kByteMasks[b]: eight bytes, the first for b's bit 7, each FFh where the bit is set.
constexpr std::array<std::uint64_t, 256> kByteMasks = [] {
  std::array<std::uint64_t, 256> masks{};
  for (int b = 0; b < 256; ++b) {
    for (int i = 0; i < 8; ++i) {
      if (b & (0x80 >> i)) masks[b] |= std::uint64_t{0xFF} << (8 * i);
    }
  }
  return masks;
}();

// Eight pixels of a glyph's line, bit 7 leftmost, in a cell's two inks: one byte-wide pixel each
// takes one word of both inks chosen by mask; wider pixels go one at a time.
template <class Pixel>
class GlyphInks {
 public:
  GlyphInks(Pixel foreground, Pixel background) : foreground_(foreground), background_(background) {
    if constexpr (sizeof(Pixel) == 1) {
      foregroundWord_ = std::uint64_t(foreground) * 0x0101010101010101u;
      backgroundWord_ = std::uint64_t(background) * 0x0101010101010101u;
    }
  }

  void Eight(Pixel* out, std::uint32_t bits) const {
    if constexpr (sizeof(Pixel) == 1) {
      static_assert(std::endian::native == std::endian::little);
      const std::uint64_t mask = kByteMasks[bits & 0xFF];
      const std::uint64_t word = (foregroundWord_ & mask) | (backgroundWord_ & ~mask);
      std::memcpy(out, &word, sizeof word);
    } else {
      for (int x = 0; x < 8; ++x) out[x] = (bits >> (7 - x)) & 1 ? foreground_ : background_;
    }
  }

 private:
  Pixel foreground_, background_;
  std::uint64_t foregroundWord_ = 0, backgroundWord_ = 0;
};

template <class Picture>
void DrawCursor(Picture& frame, const TextScreen& screen, const AttributeLooks& looks) {
  const int cell = int(screen.cursorCell) - int(screen.startCell);
  const int first = screen.cursorStart & 0x1F, last = screen.cursorEnd & 0x1F;
  if ((screen.cursorStart & 0x20) || cell < 0 || cell >= screen.columns * screen.rows ||
      first > last) {
    return;
  }
  const std::uint8_t attribute = screen.cells[(2 * (screen.startCell + cell) + 1) & 0x7FFF];
  const auto colour = typename Picture::Pixel(looks[attribute].foreground);
  const int x0 = (cell % screen.columns) * screen.cellWidth;
  for (int line = first; line <= last && line < screen.cellHeight; ++line) {
    auto* out =
        &frame
             .pixels[std::size_t((cell / screen.columns) * screen.cellHeight + line) * frame.width +
                     x0];
    std::fill(out, out + screen.cellWidth, colour);
  }
}

template <class Picture>
void RenderText(Picture& frame, const TextScreen& screen, const AttributeLooks& looks) {
  Resize(frame, screen.columns * screen.cellWidth, screen.rows * screen.cellHeight);
  const std::uint64_t frameNumber = BeamAt(Now()).frame;
  const bool charactersShown = (frameNumber / kCharacterBlinkFrames) % 2 == 0;
  for (int row = 0; row < screen.rows; ++row) {
    for (int column = 0; column < screen.columns; ++column) {
      const std::uint32_t at = (2u * (screen.startCell + row * screen.columns + column)) & 0x7FFF;
      const std::uint8_t character = screen.cells[at];
      const AttributeLook& look = looks[screen.cells[at + 1]];
      const bool shown = charactersShown || !look.blinks;
      const bool ninthRepeats =
          screen.lineGraphics && character >= kLineGraphicsFirst && character <= kLineGraphicsLast;
      const std::uint8_t* glyph = screen.font + character * kFontGlyphBytes;
      auto* out = &frame.pixels[std::size_t(row * screen.cellHeight) * frame.width +
                                column * screen.cellWidth];
      const auto foreground = typename Picture::Pixel(look.foreground);
      const auto background = typename Picture::Pixel(look.background);
      const GlyphInks<typename Picture::Pixel> inks(foreground, background);
      for (int line = 0; line < screen.cellHeight; ++line, out += frame.width) {
        std::uint32_t bits = shown ? glyph[line] : 0;
        if (shown && look.underline && line == screen.underlineRow) bits = 0xFF;
        if (screen.cellWidth == 9) {
          inks.Eight(out, bits);
          out[8] = ninthRepeats && (bits & 1) ? foreground : background;
        } else if (screen.cellWidth == 8) {
          inks.Eight(out, bits);
        } else {
          for (int x = 0; x < screen.cellWidth; ++x)
            out[x] = (bits >> (screen.cellWidth - 1 - x)) & 1 ? foreground : background;
        }
      }
    }
  }
  if ((frameNumber / kCursorBlinkFrames) % 2 == 0) DrawCursor(frame, screen, looks);
}

template <class Picture>
void RenderColourText(Picture& frame, const VideoModeInfo& mode) {
  const CrtcState& crtc = Crtc();
  TextScreen screen;
  screen.cells = VgaMemory().text.data();
  screen.font = VgaMemory().font.data();
  screen.columns = mode.columns;
  screen.rows = mode.rows;
  screen.cellWidth = mode.width / mode.columns;
  screen.cellHeight = mode.charHeight;
  screen.startCell = CrtcWord(kCrtcStartHigh);
  screen.cursorCell = CrtcWord(kCrtcCursorHigh);
  screen.cursorStart = crtc.registers[kCrtcCursorStart];
  screen.cursorEnd = crtc.registers[kCrtcCursorEnd];
  screen.lineGraphics = AttributeController().registers[kAttrModeControl] & kAttrModeLineGraphics;
  RenderText(frame, screen, ColourLooks(frame));
}

template <class Picture>
void RenderMonochromeText(Picture& frame, const VideoModeInfo& mode) {
  const HerculesState& card = Hercules();
  const auto& crtc = card.crtc.registers;
  auto word = [&crtc](int high) { return std::uint16_t(crtc[high] << 8 | crtc[high + 1]); };
  TextScreen screen;
  screen.cells = card.memory.data();
  screen.font = MonochromeFont().data();
  screen.columns = mode.columns;
  screen.rows = mode.rows;
  screen.cellWidth = 9;
  screen.cellHeight = 14;
  screen.startCell = word(kCrtcStartHigh);
  screen.cursorCell = word(kCrtcCursorHigh);
  screen.cursorStart = crtc[kCrtcCursorStart];
  screen.cursorEnd = crtc[kCrtcCursorEnd];
  screen.lineGraphics = true;
  screen.underlineRow = 12;
  RenderText(frame, screen, MonochromeLooks(frame));
}

template <class Picture>
void RenderPlanar(Picture& frame, int width, int height) {
  using Pixel = typename Picture::Pixel;
  Resize(frame, width, height);
  const std::array<std::uint32_t, 16> attributeColours = AttributeColours();
  const InkValues colours = Inks(frame, attributeColours);
  std::array<std::array<Pixel, 2>, 256> pairs;  // two pixels from one byte of nibbles
  for (int b = 0; b < 256; ++b) pairs[b] = {Pixel(colours[b & 0x0F]), Pixel(colours[b >> 4])};
  const auto& planes = VgaMemory().planes;
  const std::uint32_t* const spread = SpreadTwo().data();  // held here: no store reloads it
  const int bytesPerRow = width / 8;
  const std::uint32_t start = CrtcWord(kCrtcStartHigh);
  for (int y = 0; y < height; ++y) {
    const std::uint32_t rowAddress = (start + std::uint32_t(y) * bytesPerRow) & 0xFFFF;
    Pixel* out = &frame.pixels[std::size_t(y) * width];
    const bool contiguous =
        rowAddress + bytesPerRow <= kPlaneBytes && rowAddress >= std::uint32_t(bytesPerRow);
    if (y > 0 && contiguous &&
        std::memcmp(&planes[rowAddress], &planes[rowAddress - bytesPerRow],
                    bytesPerRow * sizeof(std::uint32_t)) == 0) {
      std::memcpy(out, out - width, width * sizeof(Pixel));  // a row like the one above
      continue;
    }
#pragma GCC unroll 2
    for (int xb = 0; xb < bytesPerRow; ++xb, out += 8) {
      const std::uint32_t word = planes[(rowAddress + xb) & 0xFFFF];
      const std::uint32_t nibbles = spread[word & 0xFFFF] | spread[word >> 16] << 2;
      std::memcpy(out, pairs[nibbles & 0xFF].data(), sizeof pairs[0]);
      std::memcpy(out + 2, pairs[(nibbles >> 8) & 0xFF].data(), sizeof pairs[0]);
      std::memcpy(out + 4, pairs[(nibbles >> 16) & 0xFF].data(), sizeof pairs[0]);
      std::memcpy(out + 6, pairs[nibbles >> 24].data(), sizeof pairs[0]);
    }
  }
}

template <class Picture>
void RenderLinear(Picture& frame, int width, int height) {
  Resize(frame, width, height);
  const DacState& dac = Dac();
  std::array<std::uint32_t, 256> dacColours;
  for (int i = 0; i < 256; ++i) dacColours[i] = PackRgb(dac.colours[i]);
  const InkValues inks = Inks(frame, dacColours);
  std::array<typename Picture::Pixel, 256> colours;
  for (int i = 0; i < 256; ++i) colours[i] = typename Picture::Pixel(inks[i & dac.pelMask]);
  // Four neighbouring pixels are the four plane bytes of one word; the start is a multiple of
  // four and so is every row.
  const VgaMemoryState& memory = VgaMemory();
  const std::uint32_t start = 4u * CrtcWord(kCrtcStartHigh);
  auto* out = frame.pixels.data();
  if constexpr (std::is_same_v<Picture, IndexedFrame>) {
    if (dac.pelMask == 0xFF) {  // every pixel its own index: the word's bytes in their order
      static_assert(std::endian::native == std::endian::little);
      for (int i = 0; i < width * height; i += 4, out += 4) {
        const std::uint32_t word = memory.planes[(start + std::uint32_t(i)) & 0xFFFC];
        std::memcpy(out, &word, sizeof word);
      }
      return;
    }
  }
  for (int i = 0; i < width * height; i += 4, out += 4) {
    const std::uint32_t word = memory.planes[(start + std::uint32_t(i)) & 0xFFFC];
    out[0] = colours[word & 0xFF];
    out[1] = colours[(word >> 8) & 0xFF];
    out[2] = colours[(word >> 16) & 0xFF];
    out[3] = colours[word >> 24];
  }
}

template <class Picture>
void RenderHercules(Picture& frame) {
  using Pixel = typename Picture::Pixel;
  constexpr int kWidth = 720, kHeight = 348, kBytesPerRow = kWidth / 8;
  Resize(frame, kWidth, kHeight);
  const InkValues inks = Inks(frame, {kBlack, kMonoBright});
  const Pixel dark = Pixel(inks[0]), lit = Pixel(inks[1]);
  const HerculesState& card = Hercules();
  const std::uint32_t page = HerculesShownPage();
  Pixel* out = frame.pixels.data();
  for (int y = 0; y < kHeight; ++y) {
    const std::uint32_t row = page + 0x2000u * (y % 4) + std::uint32_t(kBytesPerRow) * (y / 4);
    for (int xb = 0; xb < kBytesPerRow; ++xb) {
      const std::uint8_t bits = card.memory[row + xb];
      for (int x = 0; x < 8; ++x) *out++ = (bits & (0x80 >> x)) ? lit : dark;
    }
  }
}

template <class Picture>
void RenderHerculesCard(Picture& frame, const VideoModeInfo& mode) {
  if (!HerculesScreenOn()) {
    const DisplayGeometry size = CurrentGeometry();
    Resize(frame, size.width, size.height);
    FillBlack(frame);
  } else if (HerculesGraphics()) {
    RenderHercules(frame);
  } else {
    RenderMonochromeText(frame, mode);
  }
}

// Everything RenderFrame reads besides the memories, so that equal inputs are known to give an
// equal frame. The blinking phase counts only on text screens.
struct ScreenInputs {
  Adapter adapter = Adapter::None;
  const VideoModeInfo* mode = nullptr;
  DisplayKind kind = DisplayKind::Blank;
  bool blanked = false;
  std::array<std::uint32_t, 16> colours{};
  DacTable dac{};
  std::uint8_t pelMask = 0;
  std::array<std::uint8_t, kCrtcRegisterCount> crtc{};
  std::array<std::uint8_t, kAttributeRegisterCount> attribute{};
  std::uint8_t herculesModeControl = 0, herculesConfiguration = 0;
  std::array<std::uint8_t, kHerculesCrtcRegisterCount> herculesCrtc{};
  std::uint64_t blinkStep = 0;
  friend bool operator==(const ScreenInputs&, const ScreenInputs&) = default;
};

struct LastScreen {
  bool valid = false;
  ScreenInputs inputs;
  decltype(VgaMemoryState::planes) planes{};
  decltype(VgaMemoryState::text) text{};
  decltype(VgaMemoryState::font) font{};
  decltype(HerculesState::memory) herculesMemory{};
};
LastScreen lastScreen;

ScreenInputs CurrentInputs() {
  ScreenInputs inputs;
  inputs.adapter = InstalledAdapter();
  inputs.mode = CurrentVideoMode();
  inputs.kind = CurrentDisplay();
  inputs.blanked = ScreenBlanked();
  inputs.colours = AttributeColours();
  inputs.dac = Dac().colours;
  inputs.pelMask = Dac().pelMask;
  inputs.crtc = Crtc().registers;
  inputs.attribute = AttributeController().registers;
  inputs.herculesModeControl = Hercules().modeControl;
  inputs.herculesConfiguration = Hercules().configuration;
  inputs.herculesCrtc = Hercules().crtc.registers;
  if (inputs.kind == DisplayKind::Text80x25) {
    inputs.blinkStep = BeamAt(Now()).frame / kCursorBlinkFrames;
  }
  return inputs;
}

template <class Picture>
void Render(Picture& frame) {
  const VideoModeInfo* mode = CurrentVideoMode();
  if (InstalledAdapter() == Adapter::Hercules && mode != nullptr) {
    RenderHerculesCard(frame, *mode);
    return;
  }
  const DisplayKind kind = CurrentDisplay();
  if (kind == DisplayKind::Blank || ScreenBlanked()) {
    const DisplayGeometry size = CurrentGeometry();
    Resize(frame, size.width, size.height);
    FillBlack(frame);
    return;
  }
  switch (mode->surface) {
    case Surface::Text:
      RenderColourText(frame, *mode);
      break;
    case Surface::Planar:
      RenderPlanar(frame, mode->width, mode->height);
      break;
    case Surface::Linear:
      RenderLinear(frame, mode->width, mode->height);
      break;
  }
}

}  // namespace

bool RenderFrameIfChanged(Frame& frame) {
  const ScreenInputs inputs = CurrentInputs();
  const VgaMemoryState& memory = VgaMemory();
  const HerculesState& hercules = Hercules();
  if (lastScreen.valid && inputs == lastScreen.inputs && memory.planes == lastScreen.planes &&
      memory.text == lastScreen.text && memory.font == lastScreen.font &&
      hercules.memory == lastScreen.herculesMemory) {
    return false;
  }
  lastScreen.valid = true;
  lastScreen.inputs = inputs;
  lastScreen.planes = memory.planes;
  lastScreen.text = memory.text;
  lastScreen.font = memory.font;
  lastScreen.herculesMemory = hercules.memory;
  RenderFrame(frame);
  return true;
}

std::uint32_t PackRgb(DacColour colour) {
  return std::uint32_t(Expand6To8(colour.red)) << 16 |
         std::uint32_t(Expand6To8(colour.green)) << 8 | Expand6To8(colour.blue);
}

std::array<std::uint32_t, 16> AttributeColours() {
  const AttributeState& attribute = AttributeController();
  const auto& r = attribute.registers;
  const bool vga = InstalledAdapter() == Adapter::Vga;
  auto show = [&](std::uint8_t value) {
    if (!vga) return PackRgb(RgbrgbColour(value & 0x3F));
    const std::uint8_t select = r[kAttrColourSelect];
    std::uint8_t index = (value & 0x3F) | std::uint8_t((select & 0x0C) << 4);
    if (r[kAttrModeControl] & 0x80) index = (index & 0xCF) | std::uint8_t((select & 0x03) << 4);
    return PackRgb(Dac().colours[index & Dac().pelMask]);
  };
  std::array<std::uint32_t, 16> colours;
  for (int i = 0; i < 16; ++i) {
    colours[i] = AttributePaletteShown() ? show(r[i & r[kAttrColourPlaneEnable] & 0x0F])
                                         : show(r[kAttrOverscan]);
  }
  return colours;
}

void RenderFrame(Frame& frame) { Render(frame); }
void RenderFrame(IndexedFrame& frame) { Render(frame); }

Frame RgbFrame(const IndexedFrame& frame) {
  Frame rgb{.width = frame.width, .height = frame.height, .pixels = {}};
  rgb.pixels.reserve(frame.pixels.size());
  for (std::uint8_t index : frame.pixels) rgb.pixels.push_back(frame.palette.at(index));
  return rgb;
}

}  // namespace platform
