#pragma once
// The text console: modes, colours, cursor, text output. With DirectVideo on, output goes into
// text memory at B800h in TextAttr; off, it goes through the BIOS teletype, which on graphics
// screens draws the BIOS font's glyphs into video memory. Keyboard input (KeyPressed, ReadKey,
// CheckBreak) is in keyboard.h.
//
// Everything written since the last screen clear is also kept as a transcript; at a program stop
// it is printed on the host's standard output as UTF-8.

#include <cstdint>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/short_string.h"

namespace platform {

inline constexpr int kCo80 = 3;

void TextMode(int mode);  // 80×25 colour text (mode 3), cleared, standard font, DirectVideo on
void TextColor(std::uint8_t colour);
void TextBackground(std::uint8_t colour);
std::uint8_t TextAttr();
void SetTextAttr(std::uint8_t attribute);
void ClrScr();
void ClrEol();
void GotoXY(int column, int row);  // from 1
int WhereX();
int WhereY();
void SetDirectVideo(bool on);
bool DirectVideo();

// Text is CP437 bytes. CR moves to column 1, LF one row down (scrolling at the bottom).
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

// Prints the transcript on standard output (used by the program stop).
void PrintConsoleTranscript();

}  // namespace platform
