// A screen's text block: a box of the screen's shown size holding one <div> per cell row, laid
// out at one CSS pixel per screen pixel in the font (its em the cell's height, its advance the
// cell's width) and stretched to the shown height by a vertical scale, as the pictures are. The
// block takes the commonest ink and paper of its cells; a row takes the paper of its last cell
// (a bar in other colours fills its row) and a run of cells in other colours gets a <span> of
// its own. A cell's ink is the colour of its first set glyph pixel, its paper that of its first
// clear one; a blank cell keeps the ink and a full one the paper of the cell before it.

#include "app/export_screen_html.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "app/export_html.h"
#include "listers/lister_font_8x8.h"
#include "listers/text_mode_font.h"
#include "platform/runtime/cp437.h"

namespace app {

const ScreenFont kTextModeScreenFont{"TextModeFont", listers::TextModeFont, 16};
const ScreenFont kListerScreenFont{"ListerFont8x8", listers::ListerFont8x8, 8};

namespace {

struct CellLook {
  std::uint8_t character = ' ';
  std::optional<std::uint32_t> ink, paper;  // 0xRRGGBB; none where the glyph has no such pixel
};

struct Colours {
  std::uint32_t ink = 0, paper = 0;
  bool operator==(const Colours&) const = default;
};

std::string Colour(std::uint32_t rgb) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06x", unsigned(rgb & 0xFFFFFF));
  return text;
}

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

CellLook LookOf(const platform::IndexedFrame& frame, const ScreenFont& font, int cellWidth, int row,
                int column, std::uint8_t character) {
  CellLook look{character, {}, {}};
  const std::uint8_t* glyph = font.glyphs.data() + std::size_t(character) * font.glyphRows;
  for (int y = 0; y < font.glyphRows; ++y) {
    const std::size_t line = std::size_t(row * font.glyphRows + y) * std::size_t(frame.width);
    for (int x = 0; x < 8; ++x) {
      const std::uint8_t index = frame.pixels[line + std::size_t(column * cellWidth + x)];
      const std::uint32_t colour = index < frame.palette.size() ? frame.palette[index] : 0;
      std::optional<std::uint32_t>& side = (glyph[y] & (0x80 >> x)) ? look.ink : look.paper;
      if (!side) side = colour;
    }
  }
  return look;
}

// The commonest of the colours `pick` gives, where it gives one.
template <typename Pick>
std::uint32_t Commonest(const std::vector<std::vector<CellLook>>& rows, Pick pick) {
  std::map<std::uint32_t, std::size_t> counts;
  for (const std::vector<CellLook>& row : rows)
    for (const CellLook& cell : row)
      if (const std::optional<std::uint32_t> colour = pick(cell)) ++counts[*colour];
  if (counts.empty()) return 0;
  return std::max_element(counts.begin(), counts.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

std::string Style(const Colours& colours, const Colours& around) {
  std::string style;
  if (colours.ink != around.ink) style += "color:" + Colour(colours.ink) + ";";
  if (colours.paper != around.paper) style += "background:" + Colour(colours.paper) + ";";
  return style;
}

std::string CellText(std::uint8_t character) {
  std::string utf8;
  platform::AppendUtf8(utf8, character == 0 ? U' ' : platform::Cp437ToUnicode(character));
  return HtmlEscaped(utf8);
}

std::string RowHtml(const std::vector<CellLook>& cells, const Colours& block) {
  const Colours row{block.ink,
                    cells.empty() ? block.paper : cells.back().paper.value_or(block.paper)};
  // Trailing blanks on the row's paper say nothing.
  std::size_t end = cells.size();
  while (end > 0 && !cells[end - 1].ink && cells[end - 1].paper.value_or(row.paper) == row.paper)
    --end;
  std::string html =
      row.paper == block.paper ? "<div>" : "<div style=\"" + Style(row, block) + "\">";
  Colours run = row;
  bool inSpan = false;
  for (std::size_t i = 0; i < end; ++i) {
    const Colours look{cells[i].ink.value_or(run.ink), cells[i].paper.value_or(run.paper)};
    if (look != run) {
      if (inSpan) html += "</span>";
      inSpan = look != row;
      if (inSpan) html += "<span style=\"" + Style(look, row) + "\">";
      run = look;
    }
    html += CellText(cells[i].character);
  }
  if (inSpan) html += "</span>";
  return html + (end == 0 ? "<br>" : "") + "</div>\n";
}

}  // namespace

ShownSize ShownSizeOf(int frameWidth) {
  const int factor = std::max(1, (640 + frameWidth - 1) / std::max(frameWidth, 1));
  const int width = factor * frameWidth;
  return {width, width * platform::kDisplayAspectHeight / platform::kDisplayAspectWidth};
}

std::string FontFaceRule(const ScreenFont& font) {
  return std::string("@font-face{font-family:") + font.family + ";src:url(\"" + font.family +
         ".woff\") format(\"woff\");font-display:block}";
}

std::string ScreenTextHtml(const platform::IndexedFrame& frame,
                           const platform::ScreenTextCells& cells, const ScreenFont& font) {
  if (cells.rows.empty() || cells.cellHeight != font.glyphRows || cells.cellWidth < 8 ||
      frame.width <= 0 || frame.height <= 0)
    return {};
  const int columns = frame.width / cells.cellWidth;
  const int firstRow = cells.rows.begin()->first, lastRow = cells.rows.rbegin()->first;
  if (firstRow < 0 || (lastRow + 1) * cells.cellHeight > frame.height) return {};
  std::vector<std::vector<CellLook>> rows;
  for (int row = firstRow; row <= lastRow; ++row) {
    const auto text = cells.rows.find(row);
    std::vector<CellLook>& looks = rows.emplace_back();
    for (int column = 0; column < columns; ++column) {
      const bool written = text != cells.rows.end() && std::size_t(column) < text->second.size();
      const std::uint8_t character = written ? std::uint8_t(text->second[column]) : ' ';
      looks.push_back(LookOf(frame, font, cells.cellWidth, row, column, character));
    }
  }
  const Colours block{Commonest(rows, [](const CellLook& cell) { return cell.ink; }),
                      Commonest(rows, [](const CellLook& cell) { return cell.paper; })};

  const ShownSize shown = ShownSizeOf(frame.width);
  const int factor = shown.width / frame.width;
  const double stretch = double(shown.height) / frame.height / factor;
  const int rowPixels = cells.cellHeight * factor;
  std::string html = "<div class=\"screen\" style=\"width:" + std::to_string(shown.width) +
                     "px;height:" + Number(rowPixels * stretch * int(rows.size())) + "px\">";
  html += "<div class=\"cells\" style=\"font-family:" + std::string(font.family) +
          ";font-size:" + std::to_string(rowPixels) + "px;width:" + std::to_string(shown.width) +
          "px;transform:scaleY(" + Number(stretch) + ");color:" + Colour(block.ink) +
          ";background:" + Colour(block.paper) + "\">\n";
  for (const std::vector<CellLook>& row : rows) html += RowHtml(row, block);
  return html + "</div></div>\n";
}

}  // namespace app
