#pragma once
// The screen's text as a reader takes it (a screen reader, the page's text layer, a copy): on a
// text screen the characters the adapter shows; on a graphics screen the rows of text a program
// said it drew (RecordGraphicsTextRow) since the last mode set. Lines in UTF-8, trailing blanks
// dropped, one '\n' after each.

#include <map>
#include <string>
#include <string_view>

namespace platform {

// A program that draws text on a graphics screen records cell row `row`'s text (code page 437),
// the row's cells of 8×8 pixels from column 0: the whole row, or `cp437` written over the row's
// cells from `column` on.
void RecordGraphicsTextRow(int row, std::string_view cp437);
void RecordGraphicsText(int row, int column, std::string_view cp437);
// Forgets the recorded rows (a mode set that clears the screen, the console's reset, a program
// leaving its screen).
void ClearGraphicsText();

// The screen's text cell by cell: every row of a text screen in the adapter's cells, or the rows
// recorded on a graphics screen in cells of 8×8 pixels; each row's characters in code page 437
// from column 0, blanks kept.
struct ScreenTextCells {
  int cellWidth = 0, cellHeight = 0;  // pixels
  std::map<int, std::string> rows;    // cell row → its characters
};
ScreenTextCells ScreenCells();

std::string ScreenTextUtf8();

}  // namespace platform
