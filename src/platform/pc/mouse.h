#pragma once
// The mouse driver on INT 33h: reset, show and hide with the driver's hide counter, state, and
// the two ranges. Coordinates are pixels in 640-wide graphics modes and 8 units per cell
// (0–639 × 0–199) in text mode. Without a driver (--no-mouse) reset answers 0 and the state reads
// no buttons at 0, 0. The pointer is never drawn into video memory; the front end draws it from
// MousePointer().

#include <cstdint>

namespace platform {

enum class MouseButton { Left = 1, Right = 2 };

// The driver's coordinate space on a display: its size in units and the frame pixels per unit.
struct MouseSpace {
  int width, height;                            // units
  int frameCellWidth = 1, frameCellHeight = 1;  // text mode: frame pixels of one cell
  int unitsPerCellX = 1, unitsPerCellY = 1;     // text mode: units of one cell
  int frameDivisorX = 1;                        // 320-wide modes: 2 units per frame pixel
};
// The driver asks this for the current display's space, as a real driver reads the BIOS mode.
// The video side registers it at its reset; until then every display reads as 640×200 graphics.
using MouseSpaceSource = MouseSpace (*)();
void SetMouseSpaceSource(MouseSpaceSource source);

// Host side.
// In the driver's coordinates, confined to its ranges.
void MouseMoveTo(int driverX, int driverY);
// A pixel of the rendered frame of the current display: one to one in the 640- and 720-wide
// graphics modes; x doubled in the 320-wide modes (their range is 0–639, as real drivers keep
// it); in text mode 8 units per 9×16 cell. Function 3 reports text-mode positions rounded down
// to the cell.
void MouseMoveToPixel(int frameX, int frameY);
void MouseSetButton(MouseButton button, bool down);

struct MousePointerView {
  bool visible = false;        // driver present and the hide counter shows it
  bool textMode = false;       // inverted cell rather than an arrow
  int frameX = 0, frameY = 0;  // position on the rendered frame (text: the cell's top-left)
};
MousePointerView MousePointer();

}  // namespace platform
