// The mouse driver on INT 33h and its host side.
//
// The driver keeps the pointer in its own coordinates, which depend on the display mode as a real
// driver's do: pixels in the 640-wide graphics modes (and 720×348 on Hercules), 640×200 in text
// mode (8 units per cell, reported rounded down to the cell as drivers do), and 640×200 in the
// 320-wide modes (x doubled, so that a program sees the same 0–639 range as in 640-wide modes).
// The host moves the pointer either in these coordinates (the headless script) or by a pixel of
// the rendered frame (the window), and the front end asks where on the frame to draw it.
//
// Without a driver the service still answers: reset gives AX = 0 and the state reads no buttons
// at 0, 0, so a program that polls without looking at the reset works with the keyboard alone.

#include "platform/pc/mouse.h"

#include <algorithm>

#include "platform/pc/devices.h"
#include "platform/pc/interrupts.h"

namespace platform {
namespace {

struct MouseState {
  bool present = false;
  int hideCounter = -1;  // the pointer shows at 0
  int x = 0, y = 0;
  int minX = 0, maxX = 639, minY = 0, maxY = 199;
  std::uint16_t buttons = 0;  // bit 0 left, bit 1 right
};
MouseState mouse;

// Where the current display's coordinate space comes from; the video side registers it.
MouseSpace PlainGraphicsSpace() { return {.width = 640, .height = 200}; }
MouseSpaceSource spaceSource = PlainGraphicsSpace;

bool TextSpace(const MouseSpace& space) { return space.unitsPerCellX > 1; }

void Confine() {
  mouse.x = std::clamp(mouse.x, mouse.minX, mouse.maxX);
  mouse.y = std::clamp(mouse.y, mouse.minY, mouse.maxY);
}

// A range call: CX minimum, DX maximum, swapped when given the other way round.
void SetRange(const Registers& regs, int& low, int& high) {
  int a = std::int16_t(regs.cx), b = std::int16_t(regs.dx);
  low = std::min(a, b);
  high = std::max(a, b);
}

void ResetDriver() {
  const MouseSpace space = spaceSource();
  mouse.hideCounter = -1;
  mouse.minX = 0;
  mouse.maxX = space.width - 1;
  mouse.minY = 0;
  mouse.maxY = space.height - 1;
  mouse.x = space.width / 2;
  mouse.y = space.height / 2;
}

// Function 3's position: in text mode rounded down to the cell.
void ReportPosition(Registers& regs) {
  const MouseSpace space = spaceSource();
  int x = mouse.x, y = mouse.y;
  if (TextSpace(space)) {
    x -= x % space.unitsPerCellX;
    y -= y % space.unitsPerCellY;
  }
  regs.cx = std::uint16_t(x);
  regs.dx = std::uint16_t(y);
}

void MouseService(Registers& regs) {
  switch (regs.ax) {
    case 0x0000:
      ResetDriver();
      regs.ax = 0xFFFF;
      regs.bx = 2;
      break;
    case 0x0001:
      if (mouse.hideCounter < 0) ++mouse.hideCounter;
      break;
    case 0x0002:
      --mouse.hideCounter;
      break;
    case 0x0003:
      regs.bx = mouse.buttons;
      ReportPosition(regs);
      break;
    case 0x0007:
      SetRange(regs, mouse.minX, mouse.maxX);
      Confine();
      break;
    case 0x0008:
      SetRange(regs, mouse.minY, mouse.maxY);
      Confine();
      break;
    default:
      break;
  }
}

// No driver: reset reports none, the state reads no buttons at 0, 0, the rest does nothing.
void AbsentMouseService(Registers& regs) {
  if (regs.ax == 0x0000) {
    regs.ax = 0;
  } else if (regs.ax == 0x0003) {
    regs.bx = regs.cx = regs.dx = 0;
  }
}

}  // namespace

void ResetMouse(bool present) {
  mouse = MouseState{};
  mouse.present = present;
  if (present) ResetDriver();
  RegisterSoftwareInterrupt(0x33, present ? MouseService : AbsentMouseService);
}

void SetMouseSpaceSource(MouseSpaceSource source) { spaceSource = source; }

void MouseMoveTo(int driverX, int driverY) {
  if (!mouse.present) return;
  mouse.x = driverX;
  mouse.y = driverY;
  Confine();
}

void MouseMoveToPixel(int frameX, int frameY) {
  const MouseSpace space = spaceSource();
  if (TextSpace(space)) {
    // The unit inside the cell follows the pixel, so the pointer moves smoothly in units.
    int column = frameX / space.frameCellWidth, row = frameY / space.frameCellHeight;
    int inX = frameX % space.frameCellWidth, inY = frameY % space.frameCellHeight;
    MouseMoveTo(column * space.unitsPerCellX + inX * space.unitsPerCellX / space.frameCellWidth,
                row * space.unitsPerCellY + inY * space.unitsPerCellY / space.frameCellHeight);
  } else {
    MouseMoveTo(frameX * space.frameDivisorX, frameY);
  }
}

void MouseSetButton(MouseButton button, bool down) {
  if (!mouse.present) return;
  auto bit = std::uint16_t(button);
  mouse.buttons = down ? std::uint16_t(mouse.buttons | bit) : std::uint16_t(mouse.buttons & ~bit);
}

MousePointerView MousePointer() {
  MousePointerView view;
  const MouseSpace space = spaceSource();
  view.visible = mouse.present && mouse.hideCounter == 0;
  view.textMode = TextSpace(space);
  if (view.textMode) {
    view.frameX = mouse.x / space.unitsPerCellX * space.frameCellWidth;
    view.frameY = mouse.y / space.unitsPerCellY * space.frameCellHeight;
  } else {
    view.frameX = mouse.x / space.frameDivisorX;
    view.frameY = mouse.y;
  }
  return view;
}

}  // namespace platform
