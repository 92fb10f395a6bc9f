// The shell's main body. RunShell starts the music control, reads the catalogue, builds the menu
// screen (graphics start, background picture, list area, mouse), draws the list once more and the
// highlight bar on row 0, and then repeats MenuInputPass for good.
//
// One pass reads the mouse once and at most one key; a pass that finds neither a key nor the left
// button alone pressed does nothing (an idle pass, platform::EndIdlePass). The left button alone is
// tested as a level: held on a button it repeats the button's action every pass; held on the list
// it chooses a title. The keys move the highlight bar (72/73 up, 80/81 down, so typed H, I, P, Q
// act too) and Enter chooses the entry under it. A chosen entry that exists goes to LaunchEntry;
// after a launch that repainted the list the bar is drawn afresh on its old row.

#include "shell/menu_screen.h"

#include <algorithm>

#include "music/music_control.h"
#include "music/sound_blaster_access.h"
#include "pictures/full_screen_pcx.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/ports.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/graph.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/screen_text.h"
#include "shell/launch.h"
#include "shell/menu_catalogue.h"
#include "shell/menu_layout.h"

namespace shell {

ShellState shellState;

namespace {

using namespace platform;

constexpr std::uint16_t kMouseReset = 0, kMouseShow = 1, kMouseHide = 2, kMouseState = 3,
                        kMouseXRange = 7, kMouseYRange = 8;

constexpr std::uint8_t kLastRow = kListRows - 1;
constexpr std::uint16_t kListClickTop = 206, kListClickBottom = 479;
constexpr std::uint16_t kListClickLeft = 40, kListClickRight = 600;
constexpr std::uint32_t kPressedLookMs = 100;
constexpr std::uint16_t kSampleRateHz = 8000;

constexpr std::uint8_t kKeyUp = 72, kKeyPageUp = 73, kKeyDown = 80, kKeyPageDown = 81,
                       kKeyEnter = 13;

using Outline = Rectangle;

Registers MouseCall(std::uint16_t function, std::uint16_t cx = 0, std::uint16_t dx = 0) {
  Registers regs;
  regs.ax = function;
  regs.cx = cx;
  regs.dx = dx;
  Intr(0x33, regs);
  return regs;
}

void HidePointer() { MouseCall(kMouseHide); }
void ShowPointer() { MouseCall(kMouseShow); }

void PressOutline(const Outline& o) { PressLook(o.x1, o.y1, o.x2, o.y2); }
void ReleaseOutline(const Outline& o) { ReleaseLook(o.x1, o.y1, o.x2, o.y2); }

bool EntryBelowLastRow() {
  return std::uint32_t(shellState.topIndex) + kListRows < catalogue.entryCount;
}

// Scroll buttons: one entry earlier or later at the top, while the outline is pressed in.
enum class ScrollDirection { Up, Down };

void ScrollButton(const Outline& outline, ScrollDirection direction) {
  const bool down = direction == ScrollDirection::Down;
  WaitBlank();
  PressOutline(outline);
  bool redrawn = false;
  if (down ? EntryBelowLastRow() : shellState.topIndex > 0) {
    shellState.topIndex = std::uint16_t(down ? shellState.topIndex + 1 : shellState.topIndex - 1);
    RedrawListArea();
    redrawn = true;
  }
  ReleaseOutline(outline);
  if (redrawn) ToggleHighlight();
}

// Whether a button's press and release looks wait for the display blanking first.
enum class BlankWait { Before, None };

void MusicButton(const Outline& outline, MusicChoice choice, BlankWait blankWait) {
  if (blankWait == BlankWait::Before) WaitBlank();
  PressOutline(outline);
  Delay(kPressedLookMs);
  MusicRequest(choice);
  if (blankWait == BlankWait::Before) WaitBlank();
  ReleaseOutline(outline);
}

[[noreturn]] void ExitButton(const Outline& outline) {
  WaitBlank();
  PressOutline(outline);
  Delay(kPressedLookMs);
  WaitBlank();
  ReleaseOutline(outline);
  Delay(kPressedLookMs);
  ExitShell();
}

void ButtonRowClick(std::uint16_t x) {
  for (const ButtonPlace& button : kButtons) {
    if (x < button.clickFirstX || x > button.clickLastX) continue;
    switch (button.id) {
      case ButtonId::Exit:
        ExitButton(button.outline);
      case ButtonId::ScrollUp:
        ScrollButton(button.outline, ScrollDirection::Up);
        break;
      case ButtonId::ScrollDown:
        ScrollButton(button.outline, ScrollDirection::Down);
        break;
      case ButtonId::MusicOff:
        MusicButton(button.outline, MusicChoice::Off, BlankWait::Before);
        break;
      case ButtonId::Music1:
        MusicButton(button.outline, MusicChoice::Piece1, BlankWait::Before);
        break;
      case ButtonId::Music2:
        MusicButton(button.outline, MusicChoice::Piece2, BlankWait::None);
        break;
    }
    return;
  }
}

// Returns whether a list click chose an entry index (into chosenIndex).
bool MouseStep() {
  if (shellState.mouseButtons != 1) return false;
  std::uint16_t x = shellState.mouseX, y = shellState.mouseY;
  if (y >= kButtonRowTop && y <= kButtonRowBottom) {
    ButtonRowClick(x);
    return false;
  }
  if (y < kListClickTop || y > kListClickBottom || x < kListClickLeft || x > kListClickRight) {
    return false;
  }
  // On 16 bits without sign: clicks above the first title row give an index far past the end.
  std::uint16_t row = std::uint16_t(std::uint16_t(y - kListFirstRowY) / kRowHeight);
  shellState.chosenIndex = std::uint16_t(row + shellState.topIndex);
  return true;
}

void MoveHighlightDown() {
  if (shellState.highlightRow < kLastRow) {
    ++shellState.highlightRow;
  } else if (EntryBelowLastRow()) {
    ++shellState.topIndex;
    RedrawListArea();
  }
}

void MoveHighlightUp() {
  if (shellState.highlightRow > 0) {
    --shellState.highlightRow;
  } else if (shellState.topIndex > 0) {
    --shellState.topIndex;
    RedrawListArea();
  }
}

// Returns whether Enter chose an entry index.
bool KeyStep(std::uint8_t key) {
  bool chosen = false;
  bool down = key == kKeyDown || key == kKeyPageDown;
  bool up = key == kKeyUp || key == kKeyPageUp;
  if (down || up) {
    ToggleHighlight();
    down ? MoveHighlightDown() : MoveHighlightUp();
    HidePointer();
    ToggleHighlight();
  } else if (key == kKeyEnter) {
    shellState.chosenIndex = std::uint16_t(shellState.highlightRow + shellState.topIndex);
    chosen = true;
  }
  ShowPointer();
  return chosen;
}

}  // namespace

void StartMusicControl() {
  music::InitMusic();
  AddStopHook(music::StopMusic);
}

void StartGraphics(std::int16_t driver, std::int16_t mode) {
  if (RegisterBGIDriver() < 0) WriteLn("Fehler!");
  InitGraph(driver, mode, "");
  SetDirectVideo(false);
  int result = GraphResult();
  if (result == kGrOk) return;
  WriteLn("Graphics error: " + GraphErrorMsg(result));
  if (result == kGrFileNotFound) {
    WriteLn("Falscher BGI-Pfad.");
    WriteLn("BGI-Dateien ins aktuelle Verzeichnis legen!");
  }
  Halt(1);
}

void ShowMenuScreen() {
  StartGraphics(kVgaDriver, kVgaHi);
  pictures::ShowFullScreenPcx("bestmenu.pcx");
  RedrawListArea();
  InitMouse();
}

void RedrawListArea() {
  ClearGraphicsText();
  SetFillStyle(kSolidFill, kListColour);
  Bar(kListArea.x1, kListArea.y1, kListArea.x2, kListArea.y2);
  DrawEntryPage(shellState.topIndex);
}

void DrawEntryPage(std::uint16_t top) {
  const MenuEntry* entry = FindEntry(top);
  for (int row = 0; row < kListRows && entry != nullptr; ++row) {
    SetColor(entry->action == PlainLine ? kPlainLineColour : kTitleColour);
    // Centred on x 320, computed on 16 bits without sign.
    auto x = std::uint16_t(std::uint16_t(640 - 8 * entry->title.size()) >> 1);
    const int y = kListFirstRowY + kRowHeight * row;
    OutTextXY(x, y, entry->title.view());
    RecordGraphicsTextRow(y / 8, entry->title.view());  // for the screen's readers
    entry = entry->next;
  }
}

void ToggleHighlight() {
  SetWriteMode(kXorPut);
  HidePointer();
  int top = kHighlightFirstY + kRowHeight * shellState.highlightRow;
  for (int y = top; y < top + kHighlightLines; ++y) Line(kHighlightLeft, y, kHighlightRight, y);
  SetWriteMode(kCopyPut);
  ShowPointer();
}

// Top and left edges take the colour just outside the bottom-right corner, bottom and right
// edges turn light grey: the button looks pressed in. The pointer stays hidden until the release.
void PressLook(int x1, int y1, int x2, int y2) {
  HidePointer();
  shellState.savedColour = GetColor();
  shellState.savedEdgeColour = std::uint8_t(GetPixel(x1 - 1, y1 - 1));
  SetColor(GetPixel(x2 + 1, y2 + 1));
  Line(x1, y1, x2, y1);
  Line(x1 - 1, y1 - 1, x2 + 1, y1 - 1);
  Line(x1, y1, x1, y2);
  Line(x1 - 1, y1, x1 - 1, y2 + 1);
  SetColor(kListColour);
  Line(x1 - 1, y2 + 2, x2 + 1, y2 + 2);
  Line(x1, y2 + 1, x2 + 1, y2 + 1);
  Line(x2, y1 + 1, x2, y2);
  Line(x2 + 1, y1, x2 + 1, y2 + 1);
}

void ReleaseLook(int x1, int y1, int x2, int y2) {
  SetColor(shellState.savedEdgeColour);
  Line(x1, y1, x2, y1);
  Line(x1 - 1, y1 - 1, x2 + 1, y1 - 1);
  Line(x1, y1 + 1, x1, y2);
  Line(x1 - 1, y1, x1 - 1, y2 + 1);
  SetColor(0);
  Line(x1, y2 + 1, x2, y2 + 1);
  Line(x1 - 1, y2 + 2, x2 + 1, y2 + 2);
  Line(x2, y1 + 1, x2, y2);
  Line(x2 + 1, y1, x2 + 1, y2 + 1);
  SetColor(shellState.savedColour);
  ShowPointer();
}

void WaitBlank() {
  PollPortUntil(0x3DA, 0x01, 0x00);
  PollPortUntil(0x3DA, 0x01, 0x01);
}

void InitMouse() {
  MouseCall(kMouseReset);
  MouseCall(kMouseShow);
  MouseCall(kMouseXRange, 0, 639);
  MouseCall(kMouseYRange, 180, 479);
}

namespace {

// LaunchEntry on entry `index`, noting the entry open while its viewer runs.
bool Launch(std::uint16_t index) {
  shellState.entryOpen = true;
  const bool repainted = LaunchEntry(*FindEntry(index));
  shellState.entryOpen = false;
  return repainted;
}

}  // namespace

void MenuInputPass() {
  Registers mouse = MouseCall(kMouseState);
  shellState.mouseButtons = mouse.bx;
  shellState.mouseX = mouse.cx;
  shellState.mouseY = mouse.dx;
  std::uint8_t key = KeyPressed() ? ReadKey() : 0;
  if (key == 0 && shellState.mouseButtons != 1) return EndIdlePass();
  bool chosen = MouseStep();
  if (key != 0 && KeyStep(key)) chosen = true;
  if (!chosen || shellState.chosenIndex >= catalogue.entryCount) return;
  if (Launch(shellState.chosenIndex)) ToggleHighlight();
}

void MusicRequest(MusicChoice choice) {
  if (choice == MusicChoice::Off) {
    music::StopMusic();
    return;
  }
  std::uint16_t port = music::DetectSoundBlaster();
  if (port == 0) return;
  music::PlayModule(choice == MusicChoice::Piece1 ? "mod1.mod" : "mod2.mod", port, kSampleRateHz);
}

void StartShell() {
  StartMusicControl();
  shellState = ShellState{};
  ReadMenuCatalogue();
  ShowMenuScreen();
  RedrawListArea();
  ToggleHighlight();
}

[[noreturn]] void RunShell() {
  StartShell();
  for (;;) MenuInputPass();
}

ShellStart CurrentShellStart() {
  if (shellState.entryOpen) return {shellState.chosenIndex, true};
  return {std::uint16_t(shellState.topIndex + shellState.highlightRow), false};
}

[[noreturn]] void RunShellAt(ShellStart start) {
  StartMusicControl();
  shellState = ShellState{};
  ReadMenuCatalogue();
  const std::uint16_t count = catalogue.entryCount;
  const std::uint16_t index = count == 0 ? 0 : std::min<std::uint16_t>(start.index, count - 1);
  shellState.highlightRow = std::uint8_t(std::min<std::uint16_t>(index, kLastRow));
  shellState.topIndex = std::uint16_t(index - shellState.highlightRow);
  ShowMenuScreen();
  RedrawListArea();
  ToggleHighlight();
  if (start.launch && index < count) {
    shellState.chosenIndex = index;
    if (Launch(index)) ToggleHighlight();
  }
  for (;;) MenuInputPass();
}

}  // namespace shell
