#pragma once
// The video BIOS's modes and the state it keeps in the BIOS data area (segment 0040h): the mode
// table for each adapter, the mode set that programs the adapter's registers, memory and font,
// and the cursor and page bookkeeping the other BIOS functions share.
//
// The VGA offers modes 03h, 0Dh, 10h, 11h, 12h and 13h; the EGA 03h, 0Dh and 10h (its text with
// 8×14 cells); the Hercules card's BIOS knows only the monochrome text mode 07h and sets it for
// every request, as a monochrome BIOS does.

#include <cstdint>

#include "platform/pc/machine.h"
#include "platform/video/vga_graphics.h"
#include "platform/video/vga_sequencer.h"
#include "platform/video/video.h"

namespace platform {

enum class Surface { Text, Planar, Linear };
enum class PaletteSet { Standard16, Mono, Identity };

struct VideoModeInfo {
  std::uint8_t number = 0;
  DisplayKind kind = DisplayKind::Blank;
  Surface surface = Surface::Text;
  std::uint8_t columns = 0, rows = 0, charHeight = 0;
  int width = 0, height = 0;  // pixels
  std::uint16_t pageBytes = 0;
  std::uint8_t pages = 1;
  SequencerRegisters sequencer{};
  GraphicsRegisters graphics{};
  std::uint8_t attributeMode = 0, colourPlaneEnable = 0x0F, panning = 0;
  PaletteSet palette = PaletteSet::Standard16;
  std::uint8_t cursorStart = 0, cursorEnd = 0;

  // Bytes of one pixel row of a planar mode (one plane).
  int bytesPerRow() const { return width / 8; }
};

// The mode `number` on `adapter`, or null when the adapter has none such.
const VideoModeInfo* FindVideoMode(Adapter adapter, std::uint8_t number);

// The mode set of function 00h (bit 7 of `request`: keep the memory). An unknown mode leaves
// everything as it is.
void SetVideoMode(std::uint8_t request);
// The mode last set; null before the first mode set or without an adapter.
const VideoModeInfo* CurrentVideoMode();
void ForgetVideoMode();

// Fills the font memory's block 0 with the BIOS font for cells of `charHeight` rows.
void LoadBiosFont(int charHeight);

// BIOS data area fields of the video BIOS.
inline constexpr std::uint16_t kBiosColumns = 0x004A, kBiosPageBytes = 0x004C,
                               kBiosPageStart = 0x004E, kBiosCursorPositions = 0x0050,
                               kBiosCursorShape = 0x0060, kBiosActivePage = 0x0062,
                               kBiosRowsLessOne = 0x0084, kBiosCharHeight = 0x0085;

struct CursorPosition {
  std::uint8_t row = 0, column = 0;
};

std::uint8_t ActivePage();
CursorPosition CursorOf(std::uint8_t page);
// Stores the position and, for the active page, moves the hardware cursor.
void SetCursorOf(std::uint8_t page, CursorPosition position);
void SetCursorShape(std::uint8_t start, std::uint8_t end);
// Shows `page` (0 … pages − 1 of the mode; others are ignored).
void SelectPage(std::uint8_t page);

}  // namespace platform
