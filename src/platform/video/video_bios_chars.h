#pragma once
// The video BIOS's character functions on every kind of screen: in text modes they work on the
// character and attribute bytes of the page; in graphics modes they draw the BIOS font's glyphs
// (8×16 in 480-line modes, 8×14 in 350-line modes, 8×8 in 200-line modes) into video memory,
// the glyph in the given colour on colour 0 (bit 7 of the colour in 16-colour modes: the glyph is
// combined by exclusive-or instead and the rest of the cell is left).

#include <cstdint>

namespace platform {

struct CellWindow {
  std::uint8_t top = 0, left = 0, bottom = 0, right = 0;  // inclusive
};

// Function 09h: `count` copies at the page's cursor, the cursor not moved.
void WriteCharacters(std::uint8_t page, std::uint8_t character, std::uint8_t attribute,
                     std::uint16_t count);
// Function 08h: attribute (high byte) and character at the page's cursor; in graphics modes the
// character whose glyph matches the cell's lit pixels, 0 if none does.
std::uint16_t ReadCharacter(std::uint8_t page);
// Function 0Eh on the active page: CR, LF, backspace and bell act; other characters are written
// (text modes keep the cell's attribute; graphics modes draw in `colour`) and the cursor moves
// on, to the next row after the last column; below the last row the screen scrolls up.
void Teletype(std::uint8_t character, std::uint8_t colour);
// Functions 06h and 07h on the active page: moves the window's rows up or down by `lines`
// (0 or more than the window's height: clears it); the rows left open are blanks in `fill`.
void ScrollWindow(bool up, std::uint8_t lines, std::uint8_t fill, CellWindow window);

}  // namespace platform
