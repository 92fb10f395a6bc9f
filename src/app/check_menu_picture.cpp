#include "app/check_menu_picture.h"

#include <cmath>
#include <cstdio>

#include "pictures/pcx_header.h"
#include "shell/menu_layout.h"

namespace app {
namespace {

double Linear(std::uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::uint8_t Shown(std::uint8_t eightBits) {
  const int dac = eightBits >> 2;
  return std::uint8_t((dac << 2) | (dac >> 4));
}

std::string Hex(ShownColour c) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02X%02X%02X", c.red, c.green, c.blue);
  return text;
}

std::string Slot(std::uint8_t slot, const char* role, ShownColour colour) {
  return "slot " + std::to_string(slot) + " (" + role + ", " + Hex(colour) + ")";
}

}  // namespace

std::array<ShownColour, 16> ShownHeaderPalette(const pictures::PcxHeader& header) {
  std::array<ShownColour, 16> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const std::size_t at = 3 * i;
    palette[i] = {Shown(header.palette[at]), Shown(header.palette[at + 1]),
                  Shown(header.palette[at + 2])};
  }
  return palette;
}

double RelativeLuminance(ShownColour c) {
  return 0.2126 * Linear(c.red) + 0.7152 * Linear(c.green) + 0.0722 * Linear(c.blue);
}

double ContrastRatio(ShownColour a, ShownColour b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<std::string> MenuContrastProblems(const PictureSample& file) {
  if (file.head.size() < pictures::kPcxHeaderBytes) return {};
  const pictures::PcxHeader pcx = pictures::ReadPcxHeader(file.head.data());
  if (pcx.version != 5) return {};  // no palette of its own: the problem is told already
  const std::array<ShownColour, 16> palette = ShownHeaderPalette(pcx);
  std::vector<std::string> problems;
  for (const shell::TextSlot& slot : shell::kMenuTextSlots) {
    const double ratio = ContrastRatio(palette[slot.text], palette[slot.background]);
    if (ratio >= kLeastTextContrast) continue;
    char figure[16];
    std::snprintf(figure, sizeof figure, "%.1f:1", ratio);
    problems.push_back("the " + std::string(slot.name) + " are hard to read: palette " +
                       Slot(slot.text, "text", palette[slot.text]) + " on " +
                       Slot(slot.background, "background", palette[slot.background]) +
                       " has a contrast of " + figure +
                       ", below 3:1; make a menu picture that keeps the menu's colours with "
                       "\"diskmag convert --menu IN.png bestmenu.pcx\"");
  }
  return problems;
}

}  // namespace app
