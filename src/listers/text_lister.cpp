// The text-mode lister: one article of "artikel.dat" on the 80×25 colour text screen.
//
// ShowArticle resets the mouse, switches blinking off so the high nibble of an attribute is a
// full background, clears the screen in the caller's attribute and builds the status bar of row
// 25: full blocks written into the character bytes of text memory (their attribute bytes keep
// the caller's attribute, so the bar shows in the text colour), then the banner and "ESC - Ende"
// in the swapped attribute. It switches Ctrl-Break checking off for good, marks the heap, hides
// the cursor, loads the article's lines into a doubly linked list and draws the first page.
// The input loop scrolls by keys and by the held mouse button until Esc or the right button
// alone; leaving puts the cursor, the heap, blinking, the attribute and the screen back.

#include "listers/text_lister.h"

#include <new>
#include <string_view>

#include "listers/lister_common.h"
#include "listers/text_lister_internal.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/dos_files.h"

namespace listers {

using namespace platform;

TextListerState textListerState;

const char kArticleBanner[] = "DISKMAG - Das Diskettenheft";
static_assert(sizeof(kArticleBanner) - 1 == 27, "the banner fills 27 columns");

namespace {

constexpr std::uint16_t kTextSegment = 0xB800;
constexpr std::uint16_t kStatusRowOffset = 0x0F00;  // row 25
constexpr std::uint8_t kFullBlock = 0xDB;
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::string_view kEndLine = "*Ende*";

namespace key {
constexpr std::uint8_t Home = 0x47, Up = 0x48, PgUp = 0x49, Left = 0x4B, Right = 0x4D;
constexpr std::uint8_t End = 0x4F, Down = 0x50, PgDn = 0x51;
}  // namespace key

void SetBlinking(bool on) {
  Registers regs;
  regs.ax = 0x1003;
  regs.setBl(on ? 0x01 : 0x00);
  Intr(0x10, regs);
}

void SetCursorShape(std::uint8_t start, std::uint8_t end) {
  Registers regs;
  regs.setAh(0x01);
  regs.setCh(start);
  regs.setCl(end);
  Intr(0x10, regs);
}

void UseSwappedAttribute(const ArticleView& view) {
  SetTextAttr(view.attribute >> 4, view.attribute & 0x0F);
}

void UseCallerAttribute(const ArticleView& view) {
  SetTextAttr(view.attribute & 0x0F, view.attribute >> 4);
}

void ResetMouse() {
  Registers regs;
  regs.ax = 0x0000;
  Intr(0x33, regs);
  textListerState.mousePresent = regs.ax == 0xFFFF;
  if (textListerState.mousePresent) MouseCall(0x0001);
}

void PollMouse() {
  Registers regs;
  regs.ax = 0x0003;
  Intr(0x33, regs);
  textListerState.mouseButtons = regs.bx;
  textListerState.mouseRow = std::uint16_t(regs.dx / 8 + 1);
}

void DrawStatusBar(const ArticleView& view) {
  UseSwappedAttribute(view);
  for (std::uint16_t column = 1; column <= 80; ++column) {
    MemWrite(kTextSegment, std::uint16_t(kStatusRowOffset + 2 * (column - 1)), kFullBlock);
  }
  WriteCentred(25, kArticleBanner);
  GotoXY(70, 25);
  Write("ESC - Ende");
  UseCallerAttribute(view);
}

// TABs become eight spaces, BELs a space.
void ExpandArticleLine(String255& line) {
  ExpandTabs(line);
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\a') line[i] = ' ';
  }
}

void AppendArticleLine(ArticleView& view, ArticleLine*& last, const String255& line) {
  auto* record =
      new (GetMem(kArticleLineBytes, sizeof(ArticleLine))) ArticleLine{line, nullptr, last};
  if (last) {
    last->next = record;
  } else {
    view.head = record;
  }
  last = record;
}

bool AwayFromHead(const ArticleView& view) { return view.top != view.head; }
bool CanMoveDown(const ArticleView& view) { return view.lineCount - kArticleRows > view.topIndex; }

void StepDown(ArticleView& view) {
  view.top = view.top->next;
  ++view.topIndex;
}

void StepUp(ArticleView& view) {
  view.top = view.top->prev;
  --view.topIndex;
}

// Acts on one extended key code, or the code a held mouse button stands for; the page is
// redrawn only when it moved.
void ActOnKey(ArticleView& view, std::uint8_t code) {
  switch (code) {
    case key::Home:
      if (!AwayFromHead(view)) return;
      view.top = view.head;
      view.topIndex = 0;
      break;
    case key::Up:
      if (!view.top || !view.top->prev) return;
      StepUp(view);
      break;
    case key::PgUp:
      if (!AwayFromHead(view)) return;
      for (int steps = 0; steps < kArticleRows && view.topIndex > 0; ++steps) StepUp(view);
      break;
    case key::Left:
      if (view.firstColumn <= 1) return;
      --view.firstColumn;
      break;
    case key::Right:
      if (view.firstColumn >= kLastFirstColumn) return;
      ++view.firstColumn;
      break;
    case key::End:
      if (!CanMoveDown(view)) return;
      while (view.topIndex != view.lineCount - kArticleRows) StepDown(view);
      break;
    case key::Down:
      if (!CanMoveDown(view)) return;
      StepDown(view);
      break;
    case key::PgDn:
      if (!CanMoveDown(view)) return;
      for (int steps = 0; steps < kArticleRows && CanMoveDown(view); ++steps) StepDown(view);
      break;
    default:
      return;
  }
  DrawArticlePage(view);
}

// One pass of the input loop; returns the key it acted on (1Bh ends the loop).
std::uint8_t InputPass(ArticleView& view) {
  TextListerState& state = textListerState;
  if (state.mousePresent) PollMouse();
  if (!KeyPressed() && state.mouseButtons == 0) {
    EndIdlePass();
    return 0;
  }
  // A held button stands for a key; a waiting key then stays queued.
  std::uint8_t code = state.mouseButtons != 0 ? 0 : ReadKey();
  if (code != 0) return code;  // an ordinary key: only Esc has an effect
  if (state.mouseButtons == 0) {
    code = ReadKey();
  } else {
    if (state.mouseRow < 10) code = key::Up;
    if (state.mouseRow > 15) code = key::Down;
    if (state.mouseButtons == 2) code = kEsc;
  }
  ActOnKey(view, code);
  return code;
}

void StartArticle(ArticleView& view) {
  ResetMouse();
  view.savedAttribute = TextAttr();
  SetBlinking(false);
  platform::SetTextAttr(view.attribute);
  ClrScr();
  GotoXY(1, 25);
  DrawStatusBar(view);
  SetCheckBreak(false);
  view.heapMark = Mark();
  HideTextCursor();
  view.head = nullptr;
  LoadArticle(view);
  view.top = view.head;
  view.topIndex = 0;
  view.firstColumn = 1;
  DrawArticlePage(view);
  if (!textListerState.mousePresent) textListerState.mouseButtons = 0;
}

void LeaveArticle(const ArticleView& view) {
  RestoreTextCursor();
  Release(view.heapMark);
  SetBlinking(true);
  platform::SetTextAttr(view.savedAttribute);
  ClrScr();
  MouseCall(0x0002);
}

}  // namespace

void SetTextAttr(std::uint8_t foreground, std::uint8_t background) {
  platform::SetTextAttr(std::uint8_t(foreground + 16 * background));
}

void WriteCentred(int row, std::string_view text) {
  GotoXY(40 - int(text.size() / 2), row);
  Write(text);
}

void HideTextCursor() {
  TextListerState& state = textListerState;
  if (state.cursorHidden) return;
  Registers regs;
  regs.setAh(0x03);
  regs.setBh(0x00);
  Intr(0x10, regs);
  state.savedCursorStart = regs.ch();
  state.savedCursorEnd = regs.cl();
  SetCursorShape(0x20, regs.cl());
  state.cursorHidden = true;
}

void RestoreTextCursor() {
  TextListerState& state = textListerState;
  if (!state.cursorHidden) return;
  SetCursorShape(std::uint8_t(state.savedCursorStart), std::uint8_t(state.savedCursorEnd));
  state.cursorHidden = false;
}

void LoadArticle(ArticleView& view) {
  TextFile file;
  Assign(file, "artikel.dat");
  Reset(file);
  String255 line;
  do {
    ReadLn(file, line);
  } while (line != view.name && !Eof(file));

  view.lineCount = 0;
  ArticleLine* last = nullptr;
  String255 lastRead;
  while (lastRead != kEndLine) {
    if (MaxAvail() <= kArticleReserveBytes || Eof(file)) break;
    ReadLn(file, line);
    lastRead = line;
    if (line == kEndLine) line = "";
    ExpandArticleLine(line);
    AppendArticleLine(view, last, line);
    ++view.lineCount;
  }
  Close(file);
}

void DrawArticlePage(const ArticleView& view) {
  TextListerState& state = textListerState;
  state.shownTopIndex = view.topIndex;
  state.shownFirstColumn = view.firstColumn;
  if (state.mousePresent) MouseCall(0x0002);
  GotoXY(1, 1);
  const ArticleLine* line = view.top;
  for (int row = 1; row <= kArticleRows; ++row) {
    if (line) {
      Write(Copy(line->text, view.firstColumn, kVisibleColumns));
      line = line->next;
    }
    ClrEol();
    if (row < kArticleRows) Write("\n\r");
  }
  GotoXY(2, 25);
  UseSwappedAttribute(view);
  const std::int32_t scrollable = view.lineCount - kArticleRows;
  Write(scrollable <= 0 ? std::int32_t{0} : view.topIndex * 100 / scrollable, 4);
  Write(" %  ");
  UseCallerAttribute(view);
  if (state.mousePresent) MouseCall(0x0001);
}

void ShowArticle(const String255& name, std::uint8_t attribute) {
  ArticleView view;
  view.name = name;
  view.attribute = attribute;
  StartArticle(view);
  while (InputPass(view) != kEsc) {
  }
  LeaveArticle(view);
}

void ResetTextLister() { textListerState = TextListerState{}; }

}  // namespace listers
