#pragma once
// The text console: modes, colours, cursor, text output. With DirectVideo on, output goes into
// text memory at B800h in TextAttr; off, it goes through the BIOS teletype, which on graphics
// screens draws the BIOS font's glyphs into video memory. Keyboard input (KeyPressed, ReadKey)
// reads the BIOS buffer of keyboard.h.
//
// The window is the whole 80×25 screen, on graphics screens too (there the BIOS clears it in
// black); the cursor is the BIOS cursor. Screen operations end the program when a Ctrl-Break is
// pending and CheckBreak is on.
//
// Everything written since the last screen clear is also kept as a transcript (the last 50
// lines); at a program stop it is printed on the host's standard output as UTF-8.

#include <cstdint>
#include <string_view>

#include "platform/pc/keyboard.h"
#include "platform/runtime/short_string.h"

namespace platform {

inline constexpr int kCo80 = 3;

void TextMode(int mode);  // 80×25 colour text (mode 3), cleared, standard font, DirectVideo on
void TextColor(std::uint8_t colour);
void TextBackground(std::uint8_t colour);
std::uint8_t TextAttr();
void SetTextAttr(std::uint8_t attribute);
void ClrScr();
void ClrEol();
void GotoXY(int column, int row);  // from 1; ignored outside the screen
int WhereX();
int WhereY();
void SetDirectVideo(bool on);
bool DirectVideo();

// Text is CP437 bytes. CR moves to column 1, LF one row down (scrolling at the bottom), BS one
// column back; BEL is ignored.
void Write(std::string_view text);
template <std::size_t N>
void Write(const ShortString<N>& text) {
  Write(text.view());
}
void Write(std::int64_t value, int width = 0);  // decimal, right-aligned in `width`
void WriteLn(std::string_view text = {});
template <std::size_t N>
void WriteLn(const ShortString<N>& text) {
  WriteLn(text.view());
}

void Delay(std::uint32_t ms);

// Keyboard input. ReadKey hands out an extended keystroke (character 0) as 0, then its scan
// code at the next call. A pending Ctrl-Break ends the program at the next keyboard or screen
// operation while CheckBreak is on; with it off the break is dropped there.
bool KeyPressed();            // a key waiting (or the second half of an extended key)
std::uint8_t ReadKey();       // waits
void SetCheckBreak(bool on);  // sets CheckBreak; on after a reset
bool CheckBreak();
// Ends the program with the Ctrl-Break stop when a Ctrl-Break is pending and CheckBreak is on.
void CheckCtrlBreak();

inline constexpr int kCtrlBreakExitCode = 255;

// Hands the transcript to the host link as UTF-8 and clears it (used by the program stop).
void SendConsoleTranscript();

}  // namespace platform
