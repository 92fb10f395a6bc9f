// The PCX viewer's display paths. ShowPcx picks a path, sets plotProc to the path's pixel
// writer, then runs the path's setup (mode and colours) and its drawing loop:
//
//   VGA 256       PlotLinear       SetupVga256       DrawLinear        mode 13h
//   VGA 16        PlotPlanar       SetupVga16        DrawPlanar        mode 12h
//   EGA 16        PlotPlanar       SetupEga16        DrawPlanar        mode 10h
//   Hercules 256  PlotHerculesByte SetupHercules256  DrawHercules256   720×348 page
//   Hercules 16   CollectMonoBits  SetupHercules16   DrawHercules16    720×348 page
//
// DecodePcxLine hands every decoded byte to plotProc, runs reaching past the line's end
// included; the VGA and EGA writers collect a line's bytes and write them as one series. Columns
// past the screen's width are never drawn, and monoLineBuffer keeps only the positions the Hercules
// screen can show, so no header can make a writer leave its memory. The codes of those columns are
// read without calling the writer (pcx_code_skip.h): what they do to the screen (nothing) and to
// the file position stays the same, their cost goes.

#include "pictures/pcx_display.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "pictures/pcx_code_skip.h"
#include "pictures/pcx_viewer.h"
#include "pictures/pcx_viewer_state.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/runtime/dos_files.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/runtime.h"

namespace pictures {

PlotProcedure plotProc = nullptr;

namespace {

using namespace platform;

constexpr std::uint16_t kHerculesWidth = 720;
constexpr std::uint16_t kHerculesRows = 348;
// monoLineBuffer never needs more than the Hercules width plus the last byte's eight pixels.
constexpr std::uint32_t kMaxMonoLineBytes = 8 * (kHerculesWidth / 8 + 1);

// The eight bits of a byte as eight bytes of 0 or 1 in memory order, bit 7 first: the pixels
// CollectMonoBits adds to the line buffer, eight at a time. Memory order is a little-endian
// host's (the web build's library has no std::bit_cast).
static_assert(std::endian::native == std::endian::little);
constexpr std::array<std::uint64_t, 256> kBitsAsBytes = [] {
  std::array<std::uint64_t, 256> table{};
  for (int value = 0; value < 256; ++value)
    for (int i = 0; i < 8; ++i) table[value] |= std::uint64_t((value >> (7 - i)) & 1) << (8 * i);
  return table;
}();

struct PcxDisplayState {
  std::uint16_t screenRows = 480;
  std::array<std::uint8_t, 256> greyTable{};
  std::uint8_t maxGrey = 0;
  std::uint8_t* monoLineBuffer = nullptr;
  std::uint32_t monoLineBytes = 0;
  std::uint8_t currentPlaneLine = 0;  // plane line being collected by CollectMonoBits
};

// The bytes PlotLinear and PlotPlanar have plotted but not yet written: one run of ascending
// offsets in A000h. Written before anything else reaches the machine (the end of the line, a
// refill of the read buffer, a plot elsewhere) by MemWriteSeries, which costs and times every
// byte as its own MemWrite would, so the screen and the machine time are those of the writes
// one by one.
struct PlottedBytes {
  std::uint16_t offset = 0;
  std::uint16_t count = 0;
  std::array<std::uint8_t, 320> bytes{};
};

PlottedBytes plotted;

// The Hercules pixels PlotHercules has drawn but not yet written, in their order (a screen row's
// at most): written as PlottedBytes are, by MemPlotBits, which costs and times each as its own
// MemRead and MemWrite.
struct PlottedBits {
  std::uint16_t count = 0;
  std::array<BitPlot, kHerculesWidth> plots{};
};

PlottedBits plottedBits;

PcxDisplayState display;

void VideoBios(Registers& regs) { Intr(0x10, regs); }

// Number of picture lines a path draws: the header's height, at most the row limit.
std::uint32_t LineCount(std::uint32_t rowLimit) {
  std::uint16_t difference = std::uint16_t(pcxViewer.header.yMax - pcxViewer.header.yMin);
  return std::min<std::uint32_t>(std::uint32_t(difference) + 1, rowLimit);
}

// The last 768 bytes of the file, read into a temporary heap block and handed to `use`; the
// file position is put back afterwards.
template <typename Use>
void WithFilePalette(Use use) {
  std::int32_t resumeAt = FilePos(pcxViewer.file);
  auto* palette = static_cast<std::uint8_t*>(GetMem(kPcxPaletteBytes));
  Seek(pcxViewer.file, FileSize(pcxViewer.file) - 768);
  BlockRead(pcxViewer.file, palette, 768);
  use(palette);
  FreeMem(palette, kPcxPaletteBytes);
  Seek(pcxViewer.file, resumeAt);
}

void SetHerculesGraphicsPage() {
  PortOut(0x3BF, 0x01);
  PortOut(0x3B8, 0x02);
  for (std::uint8_t i = 0; i < HerculesCrtcTable.size(); ++i) {
    PortOut(0x3B4, i);
    PortOut(0x3B5, HerculesCrtcTable[i]);
  }
  FillMem(0xB000, 0x0000, 0x8000, 0x00);
  PortOut(0x3B8, 0x0A);
  MemWrite(kBiosDataSegment, kBiosModeControl, 0x0A);
}

void TakeGreyMaximum(std::uint8_t colour, std::uint8_t grey) {
  display.greyTable[colour] = grey;
  display.maxGrey = std::max(display.maxGrey, grey);
}

void ClearMonoLineBuffer() { std::fill_n(display.monoLineBuffer, display.monoLineBytes, 0); }

// The columns 1 … `columns` that a writer can change; past them it only draws a random number
// for every column where `drawsRandom` says so. A writer not known here reaches every column.
struct WriterReach {
  std::uint32_t columns = std::numeric_limits<std::uint32_t>::max();
  bool drawsRandom = false;
  // For PlotLinear and PlotPlanar, the bytes of a screen row: the decoder collects the codes
  // that lie on the screen itself (CollectOnScreen).
  std::uint16_t rowBytes = 0;
};

// A plot that does not extend the collected run writes the run first and starts a new one; out
// of line, so that the common plot needs no stack frame.
[[gnu::noinline]] void PlotElsewhere(std::uint16_t offset, std::uint8_t value) {
  WritePlottedPixels();
  plotted.offset = offset;
  plotted.bytes[0] = value;
  plotted.count = 1;
}

void Plot(std::uint16_t offset, std::uint8_t value) {
  const bool extends = plotted.count > 0 && plotted.count < plotted.bytes.size() &&
                       offset == std::uint16_t(plotted.offset + plotted.count);
  if (!extends) return PlotElsewhere(offset, value);
  plotted.bytes[plotted.count++] = value;
}

WriterReach ReachOf(PlotProcedure writer) {
  if (writer == PlotLinear) return {320, false, 320};
  if (writer == PlotPlanar) return {80, false, 80};
  if (writer == CollectMonoBits) return {(display.monoLineBytes + 7) / 8};
  if (writer == PlotHerculesByte) return {kHerculesWidth, true};
  return {};
}

// DecodePcxLine's loop for PlotLinear and PlotPlanar while the next code lies on the screen
// and in the read buffer (its two bytes at most): the codes' bytes go straight into the
// collected run, as the writer's plots would put them. Returns the column after the codes it
// took; the code it stopped at is still to be read.
std::uint32_t CollectOnScreen(std::uint32_t x, std::uint16_t row, std::uint16_t lineEnd,
                              const WriterReach& reach) {
  const auto offset = std::uint16_t(reach.rowBytes * row + x - 1);
  if (plotted.count > 0 && offset != std::uint16_t(plotted.offset + plotted.count)) {
    WritePlottedPixels();
  }
  if (plotted.count == 0) plotted.offset = offset;
  const std::uint8_t* const in = pcxViewer.readBuffer;
  std::uint32_t at = pcxViewer.readPosition;
  std::uint8_t* const out = plotted.bytes.data();
  std::uint32_t collected = plotted.count;
  const std::uint32_t literalEnd = std::min<std::uint32_t>(lineEnd, reach.columns);
  while (at + 1 < kPcxReadBufferBytes) {
    const std::uint8_t code = in[at];
    if (code < 0xC0) {
      if (x > literalEnd) break;
      out[collected++] = code;
      ++at;
      ++x;
      continue;
    }
    const std::uint8_t count = code & 0x3F;
    if (x > lineEnd || x + count - 1 > reach.columns) break;
    if (count == 1) {
      out[collected] = in[at + 1];  // a single byte of 0C0h or more: the common run
    } else {
      std::fill_n(out + collected, count, in[at + 1]);
    }
    at += 2;
    collected += count;
    x += count;
  }
  pcxViewer.readPosition = std::uint16_t(at);
  plotted.count = std::uint16_t(collected);
  return x;
}

}  // namespace

void DecodePcxLine(std::uint16_t row) {
  std::uint16_t bytesPerLine = pcxViewer.header.bytesPerLine;
  const WriterReach reach = ReachOf(plotProc);
  std::uint32_t x = 1;
  while (x <= bytesPerLine) {
    if (x > reach.columns) {
      const std::uint32_t from = x;
      x = SkipPcxCodes(x, bytesPerLine);
      if (reach.drawsRandom) SkipRandom(x - from);
      if (x > bytesPerLine) break;
    }
    if (reach.rowBytes != 0) {
      x = CollectOnScreen(x, row, bytesPerLine, reach);
      if (x > bytesPerLine) break;
    }
    std::uint8_t code = NextPcxByte();
    if (code >= 0xC0) {
      std::uint8_t count = code & 0x3F;
      std::uint8_t value = NextPcxByte();
      for (std::uint8_t i = 0; i < count; ++i, ++x) plotProc(std::uint16_t(x), row, value);
    } else {
      plotProc(std::uint16_t(x), row, code);
      ++x;
    }
  }
  WritePlottedPixels();
}

void WritePlottedPixels() {
  if (plotted.count > 0)
    MemWriteSeries(0xA000, plotted.offset, plotted.bytes.data(), plotted.count);
  if (plottedBits.count > 0) MemPlotBits(0xB000, plottedBits.plots.data(), plottedBits.count);
  plotted.count = 0;
  plottedBits.count = 0;
}

void PlotLinear(std::uint16_t x, std::uint16_t row, std::uint8_t value) {
  if (x - 1u >= 320u) return;
  Plot(std::uint16_t(320 * row + x - 1), value);
}

void PlotPlanar(std::uint16_t x, std::uint16_t row, std::uint8_t value) {
  if (x - 1u >= 80u) return;
  Plot(std::uint16_t(80 * row + x - 1), value);
}

void CollectMonoBits(std::uint16_t x, std::uint16_t, std::uint8_t value) {
  std::uint32_t first = 8 * (std::uint32_t(x) - 1);
  // Column 0 (the 16-bit x wrapped) makes `first` wrap too: it has no place in the buffer.
  if (first < display.monoLineBytes && display.monoLineBytes - first >= 8) {
    std::uint64_t pixels;
    std::memcpy(&pixels, display.monoLineBuffer + first, sizeof pixels);
    pixels |= kBitsAsBytes[value] << display.currentPlaneLine;
    std::memcpy(display.monoLineBuffer + first, &pixels, sizeof pixels);
    return;
  }
  for (std::uint32_t i = 0; i < 8 && first + i < display.monoLineBytes; ++i) {
    std::uint8_t bit = (value >> (7 - i)) & 1;
    display.monoLineBuffer[first + i] |= std::uint8_t(bit << display.currentPlaneLine);
  }
}

void PlotHerculesByte(std::uint16_t x, std::uint16_t row, std::uint8_t value) {
  PlotHercules(std::uint16_t(x - 1), row, value);
}

void PlotHercules(std::uint16_t column, std::uint16_t row, std::uint8_t colour) {
  // Every call draws its random number, also for a column past the screen that is not drawn,
  // so the dither of the pixels that follow stays the same.
  std::uint16_t threshold = Random(display.maxGrey);
  if (column >= kHerculesWidth) return;
  if (plottedBits.count == plottedBits.plots.size()) WritePlottedPixels();
  plottedBits.plots[plottedBits.count++] = {
      std::uint16_t(0x2000 * (row % 4) + 90 * (row / 4) + column / 8),
      std::uint8_t(0x80 >> (column % 8)), display.greyTable[colour] > threshold};
}

void SetDisplayMode(std::uint8_t mode) {
  if (mode == 7) {
    SetHerculesGraphicsPage();
    return;
  }
  Registers regs;
  regs.ax = mode;
  VideoBios(regs);
  display.screenRows = mode == 0x10 ? 350 : mode == 0x12 ? 480 : 200;
}

std::uint8_t EgaColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  std::uint8_t value = 0;
  for (std::uint8_t level : {red, green, blue}) {
    value = std::uint8_t(value << 1);
    if (level >= 176) {
      value |= 0x09;
    } else if (level >= 96) {
      value |= 0x01;
    } else if (level >= 15) {
      value |= 0x08;
    }
  }
  return value;
}

// The weighted sum in exact arithmetic, rounded with halves up: binary floating point would put
// many exact halves (0.58 × 25 = 14.5) just below the half.
std::uint8_t GreyLevel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return std::uint8_t((30u * red + 58u * green + 11u * blue + 50u) / 100u);
}

void SetupVga256() {
  SetDisplayMode(0x13);
  WithFilePalette([](std::uint8_t* palette) {
    for (int i = 0; i < 768; ++i) palette[i] >>= 2;
    Registers regs;
    regs.ax = 0x1012;
    regs.bx = 0;
    regs.cx = 256;
    regs.pointer = palette;
    VideoBios(regs);
  });
}

void SetupVga16() {
  SetDisplayMode(0x12);
  auto& palette = pcxViewer.header.palette;
  for (int i = 0; i < 48; ++i) palette[i] >>= 2;
  std::array<std::uint8_t, 17> registers{};
  Registers read;
  read.ax = 0x1009;
  read.pointer = registers.data();
  VideoBios(read);
  for (int i = 0; i < 16; ++i) {
    Registers regs;
    regs.ax = 0x1010;
    regs.bx = registers[i];
    regs.setDh(palette[3 * i]);
    regs.setCh(palette[3 * i + 1]);
    regs.setCl(palette[3 * i + 2]);
    VideoBios(regs);
  }
}

void SetupEga16() {
  SetDisplayMode(0x10);
  const auto& palette = pcxViewer.header.palette;
  for (std::uint8_t i = 0; i < 16; ++i) {
    Registers regs;
    regs.ax = 0x1000;
    regs.setBl(i);
    regs.setBh(EgaColour(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]));
    VideoBios(regs);
  }
}

void SetupHercules256() {
  SetDisplayMode(7);
  WithFilePalette([](const std::uint8_t* palette) {
    display.maxGrey = 0;
    for (int c = 0; c < 256; ++c) {
      TakeGreyMaximum(std::uint8_t(c),
                      GreyLevel(palette[3 * c], palette[3 * c + 1], palette[3 * c + 2]));
    }
  });
}

void SetupHercules16() {
  SetDisplayMode(7);
  display.greyTable.fill(0);
  display.maxGrey = 0;
  const auto& palette = pcxViewer.header.palette;
  for (int c = 0; c < 16; ++c) {
    TakeGreyMaximum(std::uint8_t(c),
                    GreyLevel(palette[3 * c], palette[3 * c + 1], palette[3 * c + 2]));
  }
  display.monoLineBytes = std::min<std::uint32_t>(
      8 * (std::uint32_t(pcxViewer.header.bytesPerLine) + 1), kMaxMonoLineBytes);
  display.monoLineBuffer = static_cast<std::uint8_t*>(GetMem(display.monoLineBytes));
}

void DrawLinear() {
  std::uint32_t lines = LineCount(200);
  for (std::uint32_t k = 0; k < lines; ++k) DecodePcxLine(std::uint16_t(k));
}

void DrawPlanar() {
  std::uint32_t lines = LineCount(display.screenRows);
  for (std::uint32_t k = 0; k < lines; ++k) {
    for (int plane = 0; plane < 4; ++plane) {
      PortOut(0x3C4, 0x02);
      PortOut(0x3C5, std::uint8_t(1 << plane));
      DecodePcxLine(std::uint16_t(k));
    }
  }
  PortOut(0x3C5, 0x0F);
}

void DrawHercules256() {
  std::uint32_t lines = LineCount(kHerculesRows);
  for (std::uint32_t k = 0; k < lines; ++k) DecodePcxLine(std::uint16_t(k));
}

void DrawHercules16() {
  std::uint32_t lines = LineCount(kHerculesRows);
  std::uint32_t columns =
      std::min<std::uint32_t>(8 * std::uint32_t(pcxViewer.header.bytesPerLine), kHerculesWidth);
  ClearMonoLineBuffer();
  for (std::uint32_t k = 0; k < lines; ++k) {
    for (display.currentPlaneLine = 0; display.currentPlaneLine < 4; ++display.currentPlaneLine) {
      DecodePcxLine(std::uint16_t(k));
    }
    for (std::uint32_t p = 0; p < columns; ++p) {
      PlotHercules(std::uint16_t(p), std::uint16_t(k), display.monoLineBuffer[p]);
    }
    WritePlottedPixels();
    ClearMonoLineBuffer();
  }
  FreeMem(display.monoLineBuffer, display.monoLineBytes);
  display.monoLineBuffer = nullptr;
}

void ResetPcxDisplay() {
  plotProc = nullptr;
  display = PcxDisplayState{};
  plotted.count = 0;
  plottedBits.count = 0;
}

}  // namespace pictures
