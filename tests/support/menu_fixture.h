#pragma once
// Small "menu.dat" catalogues made in code: fixed columns (kind letter in column 1, file name in
// columns 2–13, title from column 14), lines ended with CR LF.

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct MenuLine {
  char kind = 'n';
  std::string fileName;  // CP437 bytes, at most 12 to stay in its field
  std::string title;     // CP437 bytes
};

// One line without its line end: the file name padded with blanks to 12 columns.
std::string MenuLineText(const MenuLine& line);

// A whole "menu.dat": every line followed by CR LF.
std::vector<std::uint8_t> MenuFile(const std::vector<MenuLine>& lines);

// `count` entries of `kind` titled "Eintrag 0", "Eintrag 1", … with file names "F0.TXT", ….
std::vector<MenuLine> NumberedEntries(int count, char kind = 'n');

}  // namespace fixtures
