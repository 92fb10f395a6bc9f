#pragma once
// The screen's text as a reader takes it (a screen reader, the page's text layer, a copy): on a
// text screen the characters the adapter shows; on a graphics screen the rows of text a program
// said it drew (RecordGraphicsTextRow) since the last mode set. Lines in UTF-8, trailing blanks
// dropped, one '\n' after each.

#include <string>
#include <string_view>

namespace platform {

// A program that draws text on a graphics screen records cell row `row`'s text (code page 437).
void RecordGraphicsTextRow(int row, std::string_view cp437);
// Forgets the recorded rows (a mode set that clears the screen, the console's reset, a program
// leaving its screen).
void ClearGraphicsText();

std::string ScreenTextUtf8();

}  // namespace platform
