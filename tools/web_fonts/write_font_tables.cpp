// Writes the program's two glyph tables as JSON for make_web_fonts.py, each with the cell it is
// shown in and the Unicode character of each glyph: TextModeFont in the 9×16 cells of the VGA's
// text mode 03h (the line-graphics characters' eighth column repeated into the ninth where the
// mode sets the attribute controller to do so), ListerFont8x8 in the graphics lister's 8×8 cells.
//
//   write_font_tables FOLDER

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "listers/lister_font_8x8.h"
#include "listers/text_mode_font.h"
#include "platform/runtime/cp437.h"
#include "platform/video/render.h"
#include "platform/video/video_modes.h"

namespace {

using Json = nlohmann::ordered_json;

struct FontTable {
  const char* name;
  std::span<const std::uint8_t> glyphs;  // 256 glyphs of cellHeight rows, bit 7 leftmost
  int cellWidth, cellHeight;
  bool lineGraphics;  // the ninth column repeats the eighth for the line-graphics characters
};

Json Description(const FontTable& table) {
  Json glyphs = Json::array(), codePoints = Json::array();
  for (int c = 0; c < 256; ++c) {
    glyphs.push_back(Json(
        table.glyphs.subspan(std::size_t(c * table.cellHeight), std::size_t(table.cellHeight))));
    codePoints.push_back(std::uint32_t(platform::Cp437ToUnicode(std::uint8_t(c))));
  }
  Json json{{"name", table.name},
            {"cellWidth", table.cellWidth},
            {"cellHeight", table.cellHeight},
            {"glyphs", glyphs},
            {"codePoints", codePoints}};
  if (table.lineGraphics)
    json["repeatedColumn"] = {platform::kLineGraphicsFirst, platform::kLineGraphicsLast};
  return json;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_font_tables FOLDER\n");
    return 2;
  }
  const platform::VideoModeInfo& text = *platform::FindVideoMode(platform::Adapter::Vga, 0x03);
  const FontTable tables[] = {
      {"TextModeFont", listers::TextModeFont, text.width / text.columns, text.charHeight,
       (text.attributeMode & platform::kAttrModeLineGraphics) != 0},
      {"ListerFont8x8", listers::ListerFont8x8, 8, 8, false},
  };
  for (const FontTable& table : tables) {
    const std::string path = std::string(argv[1]) + "/" + table.name + ".json";
    std::ofstream out(path);
    out << Description(table).dump() << "\n";
    if (!out) {
      std::fprintf(stderr, "write_font_tables: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
