#include "platform/video/video_bios_chars.h"

#include <algorithm>
#include <cstring>

#include "platform/video/fonts/bios_fonts.h"
#include "platform/video/hercules.h"
#include "platform/video/vga_memory.h"
#include "platform/video/video_modes.h"

namespace platform {
namespace {

// Text cells: the colour text memory at B800h, or the Hercules card's first page at B000h.
std::uint8_t* TextCells() {
  return InstalledAdapter() == Adapter::Hercules ? Hercules().memory.data()
                                                 : VgaMemory().text.data();
}

std::uint32_t CellOffset(const VideoModeInfo& mode, std::uint8_t page, int row, int column) {
  return (std::uint32_t(page) * mode.pageBytes + 2u * (row * mode.columns + column)) &
         (kTextMemoryBytes - 1);
}

// Plane address of scan line `line` of a cell in a planar mode.
std::uint32_t PlanarAddress(const VideoModeInfo& mode, std::uint8_t page, int row, int column,
                            int line) {
  return (std::uint32_t(page) * mode.pageBytes +
          std::uint32_t(row * mode.charHeight + line) * mode.bytesPerRow() + column) &
         (kPlaneBytes - 1);
}

// First pixel of scan line `line` of a cell in mode 13h.
std::uint32_t LinearOffset(const VideoModeInfo& mode, int row, int column, int line) {
  return std::uint32_t(row * mode.charHeight + line) * mode.width + 8u * column;
}

void DrawGlyph(const VideoModeInfo& mode, std::uint8_t page, int row, int column,
               std::uint8_t character, std::uint8_t colour) {
  VgaMemoryState& memory = VgaMemory();
  for (int line = 0; line < mode.charHeight; ++line) {
    const std::uint8_t glyph = BiosGlyphRow(character, line, mode.charHeight);
    if (mode.surface == Surface::Linear) {
      const std::uint32_t first = LinearOffset(mode, row, column, line);
      for (int x = 0; x < 8; ++x) {
        SetLinearPixel(memory, first + x, (glyph & (0x80 >> x)) ? colour : 0);
      }
      continue;
    }
    std::uint32_t& word = memory.planes[PlanarAddress(mode, page, row, column, line)];
    const std::uint32_t ink = (glyph * 0x01010101u) & ExpandPlaneBits(colour & 0x0F);
    word = (colour & 0x80) ? word ^ ink : ink;
  }
}

// The lit pixels of scan line `line` of a graphics cell (any colour but 0).
std::uint8_t LitPixels(const VideoModeInfo& mode, std::uint8_t page, int row, int column,
                       int line) {
  const VgaMemoryState& memory = VgaMemory();
  if (mode.surface == Surface::Linear) {
    const std::uint32_t first = LinearOffset(mode, row, column, line);
    std::uint8_t lit = 0;
    for (int x = 0; x < 8; ++x) {
      if (LinearPixel(memory, first + x) != 0) lit |= std::uint8_t(0x80 >> x);
    }
    return lit;
  }
  const std::uint32_t word = memory.planes[PlanarAddress(mode, page, row, column, line)];
  return PlaneByte(word, 0) | PlaneByte(word, 1) | PlaneByte(word, 2) | PlaneByte(word, 3);
}

std::uint8_t MatchGlyph(const VideoModeInfo& mode, std::uint8_t page, int row, int column) {
  for (int c = 0; c < 256; ++c) {
    int line = 0;
    while (line < mode.charHeight && LitPixels(mode, page, row, column, line) ==
                                         BiosGlyphRow(std::uint8_t(c), line, mode.charHeight)) {
      ++line;
    }
    if (line == mode.charHeight) return std::uint8_t(c);
  }
  return 0;
}

// Writes one character at a cell; in text modes also its attribute when `setAttribute`.
void PutCharacter(const VideoModeInfo& mode, std::uint8_t page, int row, int column,
                  std::uint8_t character, std::uint8_t colour, bool setAttribute) {
  if (mode.surface != Surface::Text) {
    DrawGlyph(mode, page, row, column, character, colour);
    return;
  }
  std::uint8_t* cell = TextCells() + CellOffset(mode, page, row, column);
  cell[0] = character;
  if (setAttribute) cell[1] = colour;
}

void CopyCellRow(const VideoModeInfo& mode, int to, int from, int left, int right) {
  const std::uint8_t page = ActivePage();
  const int cells = right - left + 1;
  if (mode.surface == Surface::Text) {
    std::uint8_t* text = TextCells();
    std::memmove(text + CellOffset(mode, page, to, left), text + CellOffset(mode, page, from, left),
                 2u * cells);
    return;
  }
  VgaMemoryState& memory = VgaMemory();
  for (int line = 0; line < mode.charHeight; ++line) {
    if (mode.surface == Surface::Linear) {
      for (int x = 0; x < 8 * cells; ++x) {
        SetLinearPixel(memory, LinearOffset(mode, to, left, line) + x,
                       LinearPixel(memory, LinearOffset(mode, from, left, line) + x));
      }
    } else {
      for (int column = left; column <= right; ++column) {
        memory.planes[PlanarAddress(mode, page, to, column, line)] =
            memory.planes[PlanarAddress(mode, page, from, column, line)];
      }
    }
  }
}

void BlankCellRow(const VideoModeInfo& mode, int row, int left, int right, std::uint8_t fill) {
  const std::uint8_t page = ActivePage();
  if (mode.surface == Surface::Text) {
    for (int column = left; column <= right; ++column) {
      std::uint8_t* cell = TextCells() + CellOffset(mode, page, row, column);
      cell[0] = 0x20;
      cell[1] = fill;
    }
    return;
  }
  VgaMemoryState& memory = VgaMemory();
  for (int line = 0; line < mode.charHeight; ++line) {
    if (mode.surface == Surface::Linear) {
      for (int x = 0; x < 8 * (right - left + 1); ++x) {
        SetLinearPixel(memory, LinearOffset(mode, row, left, line) + x, fill);
      }
    } else {
      for (int column = left; column <= right; ++column) {
        memory.planes[PlanarAddress(mode, page, row, column, line)] = ExpandPlaneBits(fill);
      }
    }
  }
}

}  // namespace

void WriteCharacters(std::uint8_t page, std::uint8_t character, std::uint8_t attribute,
                     std::uint16_t count) {
  const VideoModeInfo* mode = CurrentVideoMode();
  if (mode == nullptr) return;
  const CursorPosition cursor = CursorOf(page);
  int row = cursor.row, column = cursor.column;
  for (std::uint16_t i = 0; i < count && row < mode->rows; ++i) {
    PutCharacter(*mode, page, row, column, character, attribute, true);
    if (++column == mode->columns) {
      column = 0;
      ++row;
    }
  }
}

std::uint16_t ReadCharacter(std::uint8_t page) {
  const VideoModeInfo* mode = CurrentVideoMode();
  if (mode == nullptr) return 0;
  const CursorPosition cursor = CursorOf(page);
  if (mode->surface != Surface::Text) return MatchGlyph(*mode, page, cursor.row, cursor.column);
  const std::uint8_t* cell = TextCells() + CellOffset(*mode, page, cursor.row, cursor.column);
  return std::uint16_t(cell[1] << 8 | cell[0]);
}

void Teletype(std::uint8_t character, std::uint8_t colour) {
  const VideoModeInfo* mode = CurrentVideoMode();
  if (mode == nullptr) return;
  const std::uint8_t page = ActivePage();
  const CursorPosition cursor = CursorOf(page);
  int row = cursor.row, column = cursor.column;
  switch (character) {
    case 0x07:
      break;  // the bell: there is no speaker to sound
    case 0x08:
      column = std::max(column - 1, 0);
      break;
    case 0x0A:
      ++row;
      break;
    case 0x0D:
      column = 0;
      break;
    default:
      PutCharacter(*mode, page, row, column, character, colour, false);
      if (++column >= mode->columns) {
        column = 0;
        ++row;
      }
      break;
  }
  if (row >= mode->rows) {
    row = mode->rows - 1;
    // Text modes fill the new row with the attribute found at the cursor; graphics with 0.
    const std::uint8_t fill =
        mode->surface == Surface::Text ? TextCells()[CellOffset(*mode, page, row, column) + 1] : 0;
    ScrollWindow(true, 1, fill,
                 {0, 0, std::uint8_t(mode->rows - 1), std::uint8_t(mode->columns - 1)});
  }
  SetCursorOf(page, {std::uint8_t(row), std::uint8_t(column)});
}

void ScrollWindow(bool up, std::uint8_t lines, std::uint8_t fill, CellWindow window) {
  const VideoModeInfo* mode = CurrentVideoMode();
  if (mode == nullptr) return;
  const int top = window.top, left = window.left;
  const int bottom = std::min<int>(window.bottom, mode->rows - 1);
  const int right = std::min<int>(window.right, mode->columns - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  const int shift = (lines == 0 || lines > height) ? height : lines;
  for (int i = 0; i < height - shift; ++i) {
    if (up) {
      CopyCellRow(*mode, top + i, top + i + shift, left, right);
    } else {
      CopyCellRow(*mode, bottom - i, bottom - i - shift, left, right);
    }
  }
  for (int i = 0; i < shift; ++i) BlankCellRow(*mode, up ? bottom - i : top + i, left, right, fill);
}

}  // namespace platform
