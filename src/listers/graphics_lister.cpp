// The graphics-mode lister: a text file paged on the menu's 640×480 16-colour screen.
//
// ShowTextFile resets the mouse and confines it to the two bottom cell rows, paints its frame
// (page area in colour 1, the bar row in colour 14 with the banner, the button row with its three
// fields), reads the whole file into a singly linked list of 80-character lines and draws the
// first page. The loop then pages by 55 lines forward or back on the keys' bytes or a click in
// a third of the screen, waiting after a click for the button to be released, until Esc or the
// right third ("Ende"); at the end the records are freed. The screen and the mouse are left as
// they are: the menu sets the mode and the mouse up again.
//
// Text is written byte-wise into the planes with the sequencer's map mask: planes 1–3 get the
// glyph and plane 0 its complement (ink 14 on paper 1), or the other way round in the bar row
// (ink 1 on paper 14). The graphics controller is expected in its plain-write state, in which
// the graphics library and every mode set leave it; the lister does not program it.

#include "listers/graphics_lister.h"

#include <new>
#include <string>

#include "listers/graphics_lister_internal.h"
#include "listers/lister_common.h"
#include "listers/lister_font_8x8.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/dos_files.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/screen_text.h"

namespace listers {

using namespace platform;

const char kTextFileBanner[] = "DISKMAG - Das Diskettenheft - Anzeige";
static_assert(sizeof(kTextFileBanner) - 1 == 37, "the banner fills 37 cell columns");

const char kButtonRowText[] =
    "        Seite runter       \xB3        Seite rauf       \xB3           Ende           ";
static_assert(sizeof(kButtonRowText) - 1 == kCellColumns, "the button row fills 80 columns");

namespace {

constexpr std::uint16_t kVideoSegment = 0xA000;
// Map masks: a pixel set in plane 0 alone has colour 1, one set in planes 1–3 alone colour 14.
constexpr std::uint8_t kPlane0 = 0x01;
constexpr std::uint8_t kPlanes123 = 0x0E;
constexpr int kBarColumn = 22;
constexpr int kClearedMessageRow = 30;
constexpr char kReadingMessage[] = "                                    Lese Datei ....";

// Actions of the loop; a click gives the number of the third it fell in.
constexpr std::uint8_t kNothing = 0, kPageForward = 1, kPageBack = 2, kLeave = 3;

void SetMapMask(std::uint8_t mask) {
  PortOut(0x3C4, 0x02);
  PortOut(0x3C5, mask);
}

const std::uint8_t* GlyphOf(char character) {
  return &ListerFont8x8[std::size_t(std::uint8_t(character)) * 8];
}

std::uint16_t CellOffset(int scanLine, int column) {
  return std::uint16_t(scanLine * kCellColumns + column);
}

// Writes the glyph's rows into the planes of `glyphPlanes` and their complement into the
// others, down the eight scan lines from `scanLine` in cell column `column`.
void WriteGlyph(const std::uint8_t* glyph, int scanLine, int column, std::uint8_t glyphPlanes,
                std::uint8_t complementPlanes) {
  SetMapMask(glyphPlanes);
  for (int k = 0; k < 8; ++k) MemWrite(kVideoSegment, CellOffset(scanLine + k, column), glyph[k]);
  SetMapMask(complementPlanes);
  for (int k = 0; k < 8; ++k) {
    MemWrite(kVideoSegment, CellOffset(scanLine + k, column), std::uint8_t(~glyph[k]));
  }
}

int RowsPerPage(const TextFileView& view) { return kBarRow - view.firstRow; }

void ReleaseTextFile(TextFileView& view) {
  while (view.head) {
    TextFileLine* next = view.head->next;
    FreeMem(view.head, kTextFileLineBytes);
    view.head = next;
  }
  view.top = nullptr;
}

// The position field: "100 %" while the whole file fits one page, otherwise the share of the
// top line number in the line count, in 32 bits because 100 × the line number exceeds 16.
String255 PositionText(const TextFileView& view) {
  // An empty file always fits; the test also keeps a page without rows from dividing by 0.
  if (RowsPerPage(view) > view.lineCount || view.lineCount == 0) return "100 %";
  std::uint32_t percent = std::uint32_t(100) * view.topLineNumber / view.lineCount;
  return IntToStr(percent, 3) + std::string_view(" %");
}

std::uint8_t ActionOfKey(std::uint8_t code) {
  switch (code) {
    case 0x1B:
      return kLeave;
    case 0x48:
    case 0x49:
      return kPageBack;
    case 0x50:
    case 0x51:
      return kPageForward;
    default:
      return kNothing;
  }
}

void PageForward(TextFileView& view) {
  for (int i = 0; i < RowsPerPage(view); ++i) {
    if (view.top && view.top->next) {
      view.top = view.top->next;
      ++view.topLineNumber;
    }
  }
}

void PageBack(TextFileView& view) {
  for (int i = 0; i < RowsPerPage(view); ++i) {
    if (view.top == view.head) continue;
    TextFileLine* before = view.head;
    while (before->next != view.top) before = before->next;
    view.top = before;
    --view.topLineNumber;
  }
}

void WaitWhileButtonAt(std::uint8_t third) {
  while (ButtonAt() == third) {
  }
}

}  // namespace

void DrawTextRow(int row, std::string_view text) {
  text = text.substr(0, kCellColumns);
  platform::RecordGraphicsTextRow(row, text);
  const int length = int(text.size());
  for (int i = 0; i < length; ++i) WriteGlyph(GlyphOf(text[i]), 8 * row, i, kPlanes123, kPlane0);
  for (int k = 0; k < 8; ++k) {
    const std::uint16_t from = CellOffset(8 * row + k, length);
    SetMapMask(kPlane0);
    FillMem(kVideoSegment, from, std::size_t(kCellColumns - length), 0xFF);
    SetMapMask(kPlanes123);
    FillMem(kVideoSegment, from, std::size_t(kCellColumns - length), 0x00);
  }
}

void DrawBarText(int column, std::string_view text) {
  platform::RecordGraphicsText(kBarRow, column, text);
  for (std::size_t i = 0; i < text.size(); ++i) {
    WriteGlyph(GlyphOf(text[i]), 8 * kBarRow, column + int(i), kPlane0, kPlanes123);
  }
}

void DrawListerFrame(const TextFileView& view) {
  for (int row = view.firstRow; row <= kButtonRow; ++row) DrawTextRow(row, {});
  DrawBarText(0, std::string(kCellColumns, ' '));
  DrawBarText(kBarColumn, kTextFileBanner);
  DrawTextRow(kButtonRow, kButtonRowText);
}

void LoadTextFile(TextFileView& view) {
  DrawTextRow((view.firstRow + kBarRow) / 2, kReadingMessage);
  view.head = nullptr;
  view.lineCount = 0;
  TextFile file;
  Assign(file, view.fileName);
  Reset(file);
  TextFileLine* last = nullptr;
  while (!Eof(file)) {
    ShortString<80> line;
    ReadLn(file, line);
    ExpandTabs(line);
    ++view.lineCount;
    auto* record =
        new (GetMem(kTextFileLineBytes, sizeof(TextFileLine))) TextFileLine{line, nullptr};
    if (last) {
      last->next = record;
    } else {
      view.head = record;
    }
    last = record;
  }
  view.top = view.head;
  view.topLineNumber = 1;
  Close(file);
  DrawTextRow(kClearedMessageRow, {});
}

GraphicsListerState graphicsListerState;

void ResetGraphicsLister() { graphicsListerState = GraphicsListerState{}; }

void DrawTextFilePage(const TextFileView& view) {
  graphicsListerState = {view.topLineNumber, std::uint16_t(RowsPerPage(view))};
  MouseCall(0x0002);
  const TextFileLine* line = view.top;
  for (int row = view.firstRow; row < kBarRow; ++row) {
    if (line) {
      DrawTextRow(row, line->text.view());
      line = line->next;
    } else {
      DrawTextRow(row, {});
    }
  }
  DrawBarText(1, PositionText(view).view());
  MouseCall(0x0001);
}

void InitListerMouse() {
  MouseCall(0x0000);
  Registers regs;
  regs.ax = 0x0008;
  regs.cx = 8 * kBarRow;
  regs.dx = 8 * kButtonRow + 7;
  Intr(0x33, regs);
}

std::uint8_t ButtonAt() {
  Registers regs;
  regs.ax = 0x0003;
  Intr(0x33, regs);
  if (regs.bx == 0) return 0;
  return std::uint8_t(regs.cx / kButtonWidth + 1);
}

void ShowTextFile(const String255& fileName, std::uint8_t firstRow) {
  TextFileView view;
  view.fileName = fileName;
  view.firstRow = firstRow;
  InitListerMouse();
  DrawListerFrame(view);
  LoadTextFile(view);
  DrawTextFilePage(view);
  MouseCall(0x0001);
  std::uint8_t action = kNothing;
  while (action != kLeave) {
    if (KeyPressed()) {
      action = ActionOfKey(ReadKey());
    } else if ((action = ButtonAt()) == kNothing) {
      EndIdlePass();
    }
    if (action == kPageForward) {
      PageForward(view);
      DrawTextFilePage(view);
      WaitWhileButtonAt(kPageForward);
    } else if (action == kPageBack) {
      PageBack(view);
      DrawTextFilePage(view);
      WaitWhileButtonAt(kPageBack);
    }
  }
  MouseCall(0x0002);
  ReleaseTextFile(view);
  platform::ClearGraphicsText();
}

}  // namespace listers
