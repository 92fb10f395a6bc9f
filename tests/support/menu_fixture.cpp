#include "support/menu_fixture.h"

namespace fixtures {

std::string MenuLineText(const MenuLine& line) {
  std::string text(1, line.kind);
  text += line.fileName;
  if (line.fileName.size() < 12) text.append(12 - line.fileName.size(), ' ');
  text += line.title;
  return text;
}

std::vector<std::uint8_t> MenuFile(const std::vector<MenuLine>& lines) {
  std::string text;
  for (const MenuLine& line : lines) text += MenuLineText(line) + "\r\n";
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::vector<MenuLine> NumberedEntries(int count, char kind) {
  std::vector<MenuLine> lines;
  for (int i = 0; i < count; ++i) {
    lines.push_back({kind, "F" + std::to_string(i) + ".TXT", "Eintrag " + std::to_string(i)});
  }
  return lines;
}

}  // namespace fixtures
