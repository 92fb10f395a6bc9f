// The text console. The cursor lives in the video BIOS (INT 10h 03h read, 02h set), so that
// direct writes, teletype output and GotoXY all follow one cursor. The window is the whole
// 80×25 screen.
//
// Output takes one of two paths, chosen per call:
//   direct: DirectVideo on and a text mode showing: cells go into text memory (B800h, B000h in
//           mode 7) in TextAttr; CR, LF, BS are handled here and the window scrolls at row 25.
//   BIOS:   otherwise: each character goes through the teletype (0Eh), in graphics modes in
//           TextAttr's foreground colour; clearing goes through the scroll function (06h).
// Everything written also goes into the transcript (console_transcript).

#include "platform/runtime/crt.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/pc/host_link.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/runtime/console_transcript.h"
#include "platform/runtime/machine_reset.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/screen_text.h"
#include "platform/video/video_bios.h"

namespace platform {
namespace {

constexpr int kColumns = 80, kRows = 25;
constexpr std::uint8_t kDefaultAttr = 0x07;

struct ConsoleState {
  std::uint8_t textAttr = kDefaultAttr;
  bool directVideo = true;
  bool checkBreak = true;
  bool scanCodeNext = false;  // ReadKey gave the 0 of an extended key
  std::uint8_t pendingScanCode = 0;
};

ConsoleState console;

struct Cursor {
  int column = 0, row = 0;  // from 0
};

std::uint8_t BiosMode() { return MemRead(kBiosDataSegment, kBiosVideoMode) & 0x7F; }
bool IsTextMode(std::uint8_t mode) { return mode <= 3 || mode == 7; }

bool UsesDirectPath() { return console.directVideo && IsTextMode(BiosMode()); }
std::uint16_t TextSegment() { return BiosMode() == 7 ? 0xB000 : 0xB800; }

// The colour the BIOS clears with: the attribute on text screens, black on graphics screens.
std::uint8_t BiosFillAttribute() { return IsTextMode(BiosMode()) ? console.textAttr : 0; }

Cursor ReadCursor() {
  Registers regs;
  regs.ax = 0x0300;
  Intr(0x10, regs);
  return {regs.dl(), regs.dh()};
}

void SetCursor(Cursor cursor) {
  Registers regs;
  regs.ax = 0x0200;
  regs.setDh(static_cast<std::uint8_t>(cursor.row));
  regs.setDl(static_cast<std::uint8_t>(cursor.column));
  Intr(0x10, regs);
}

// BIOS scroll up of a window by `lines` (0 clears it), filling with `attribute`.
void BiosScrollUp(Cursor topLeft, Cursor bottomRight, std::uint8_t lines, std::uint8_t attribute) {
  Registers regs;
  regs.ax = static_cast<std::uint16_t>(0x0600 | lines);
  regs.setBh(attribute);
  regs.setCh(static_cast<std::uint8_t>(topLeft.row));
  regs.setCl(static_cast<std::uint8_t>(topLeft.column));
  regs.setDh(static_cast<std::uint8_t>(bottomRight.row));
  regs.setDl(static_cast<std::uint8_t>(bottomRight.column));
  Intr(0x10, regs);
}

std::uint16_t CellOffset(Cursor cursor) {
  return static_cast<std::uint16_t>(2 * (cursor.row * kColumns + cursor.column));
}

void FillBlanks(Cursor from, int count) {
  std::string cells;
  for (int i = 0; i < count; ++i) cells += {' ', static_cast<char>(console.textAttr)};
  MoveToMem(TextSegment(), CellOffset(from), cells.data(), cells.size());
}

void ScrollWindowUp() {
  std::string rows(2 * kColumns * (kRows - 1), '\0');
  MoveFromMem(TextSegment(), CellOffset({0, 1}), rows.data(), rows.size());
  MoveToMem(TextSegment(), 0, rows.data(), rows.size());
  FillBlanks({0, kRows - 1}, kColumns);
}

// Cells of one row waiting to be written in one block, from `start` on.
struct PendingCells {
  Cursor start;
  std::string cells;
};

void Put(PendingCells& pending, Cursor cursor, char c) {
  if (pending.cells.empty()) pending.start = cursor;
  pending.cells += {c, static_cast<char>(console.textAttr)};
}

void Flush(PendingCells& pending) {
  if (pending.cells.empty()) return;
  MoveToMem(TextSegment(), CellOffset(pending.start), pending.cells.data(), pending.cells.size());
  pending.cells.clear();
}

void LineFeed(Cursor& cursor) {
  if (cursor.row < kRows - 1) {
    ++cursor.row;
  } else {
    ScrollWindowUp();
  }
}

void WriteDirect(std::string_view text) {
  Cursor cursor = ReadCursor();
  cursor.column = std::min(cursor.column, kColumns - 1);
  cursor.row = std::min(cursor.row, kRows - 1);
  PendingCells pending;
  for (char c : text) {
    switch (c) {
      case '\r':
        Flush(pending);
        cursor.column = 0;
        break;
      case '\n':
        Flush(pending);
        LineFeed(cursor);
        break;
      case '\b':
        Flush(pending);
        if (cursor.column > 0) --cursor.column;
        break;
      case '\a':
        break;
      default:
        Put(pending, cursor, c);
        if (++cursor.column < kColumns) break;
        Flush(pending);
        cursor.column = 0;
        LineFeed(cursor);
        break;
    }
  }
  Flush(pending);
  SetCursor(cursor);
}

void WriteTeletype(std::string_view text) {
  for (char c : text) {
    Registers regs;
    regs.ax = static_cast<std::uint16_t>(0x0E00 | static_cast<std::uint8_t>(c));
    regs.bx = console.textAttr & 0x0F;  // page 0; the colour counts in graphics modes
    Intr(0x10, regs);
  }
}

// Start of every screen operation: the platform call, then a pending Ctrl-Break.
void ScreenCall() {
  PlatformCall();
  CheckCtrlBreak();
}

void Output(std::string_view text) {
  transcript::Add(text);
  if (UsesDirectPath()) {
    WriteDirect(text);
  } else {
    WriteTeletype(text);
  }
}

bool KeyOrBreak() { return KeyWaiting() || (BreakPending() && console.checkBreak); }

// A mode set that clears the screen ends the console's transcript and the text recorded for a
// graphics screen.
void ScreenCleared() {
  transcript::Clear();
  ClearGraphicsText();
}

}  // namespace

void ResetConsole() {
  console = ConsoleState{};
  ScreenCleared();
  SetScreenClearedHook(ScreenCleared);
}

bool KeyPressed() {
  PlatformCall();
  CheckCtrlBreak();
  if (console.scanCodeNext || KeyWaiting()) return true;
  IdlePoll();
  return false;
}

std::uint8_t ReadKey() {
  PlatformCall();
  CheckCtrlBreak();
  if (console.scanCodeNext) {
    console.scanCodeNext = false;
    return console.pendingScanCode;
  }
  WaitUntil(KeyOrBreak);
  CheckCtrlBreak();
  const Keystroke key = TakeKey();
  if (key.character == 0) {
    console.scanCodeNext = true;
    console.pendingScanCode = key.scanCode;
  }
  return key.character;
}

void SetCheckBreak(bool on) { console.checkBreak = on; }

bool CheckBreak() { return console.checkBreak; }

void CheckCtrlBreak() {
  if (TakeBreak() && console.checkBreak) Halt(kCtrlBreakExitCode);
}

void TextMode(int mode) {
  ScreenCall();
  Registers regs;
  regs.ax = static_cast<std::uint8_t>(mode);
  Intr(0x10, regs);
  console.directVideo = true;
  SetCursor({0, 0});
  transcript::Clear();
}

void TextColor(std::uint8_t colour) {
  PlatformCall();
  console.textAttr = static_cast<std::uint8_t>((console.textAttr & 0x70) | (colour & 0x8F));
}

void TextBackground(std::uint8_t colour) {
  PlatformCall();
  console.textAttr = static_cast<std::uint8_t>((console.textAttr & 0x8F) | ((colour & 0x07) << 4));
}

std::uint8_t TextAttr() {
  PlatformCall();
  return console.textAttr;
}

void SetTextAttr(std::uint8_t attribute) {
  PlatformCall();
  console.textAttr = attribute;
}

void ClrScr() {
  ScreenCall();
  if (UsesDirectPath()) {
    FillBlanks({0, 0}, kColumns * kRows);
  } else {
    BiosScrollUp({0, 0}, {kColumns - 1, kRows - 1}, 0, BiosFillAttribute());
  }
  SetCursor({0, 0});
  transcript::Clear();
}

void ClrEol() {
  ScreenCall();
  const Cursor cursor = ReadCursor();
  if (cursor.column >= kColumns) return;
  if (UsesDirectPath()) {
    if (cursor.row < kRows) FillBlanks(cursor, kColumns - cursor.column);
  } else {
    BiosScrollUp(cursor, {kColumns - 1, cursor.row}, 0, BiosFillAttribute());
  }
}

void GotoXY(int column, int row) {
  ScreenCall();
  if (column < 1 || column > kColumns || row < 1 || row > kRows) return;
  SetCursor({column - 1, row - 1});
}

int WhereX() {
  PlatformCall();
  return ReadCursor().column + 1;
}

int WhereY() {
  PlatformCall();
  return ReadCursor().row + 1;
}

void SetDirectVideo(bool on) {
  PlatformCall();
  console.directVideo = on;
}

bool DirectVideo() {
  PlatformCall();
  return console.directVideo;
}

void Write(std::string_view text) {
  ScreenCall();
  Output(text);
}

void Write(std::int64_t value, int width) {
  ScreenCall();
  std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) < width)
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), ' ');
  Output(digits);
}

void WriteLn(std::string_view text) {
  ScreenCall();
  Output(text);
  Output("\r\n");
}

void Delay(std::uint32_t ms) {
  PlatformCall();
  WaitTicks(MsToTicks(ms));
}

void SendConsoleTranscript() { SendProgramOutput(transcript::TakeUtf8()); }

}  // namespace platform
