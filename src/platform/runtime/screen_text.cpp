#include "platform/runtime/screen_text.h"

#include <cstdint>
#include <map>

#include "platform/runtime/cp437.h"
#include "platform/video/hercules.h"
#include "platform/video/vga_crtc.h"
#include "platform/video/vga_memory.h"
#include "platform/video/video.h"

namespace platform {
namespace {

std::map<int, std::string> graphicsRows;  // cell row → its text in code page 437

void AddLine(std::string& text, std::string_view cp437) {
  const std::size_t end = cp437.find_last_not_of(" \0", std::string_view::npos, 2);
  text += Utf8FromCp437(cp437.substr(0, end == std::string_view::npos ? 0 : end + 1));
  text += '\n';
}

constexpr int kGraphicsCellPixels = 8;

// The rows of a text screen from its start cell (character and attribute bytes in turn).
std::map<int, std::string> TextScreenRows(const std::uint8_t* cells, std::size_t cellBytes,
                                          std::uint16_t start, int columns, int rows) {
  std::map<int, std::string> text;
  for (int row = 0; row < rows; ++row) {
    std::string& line = text[row];
    for (int column = 0; column < columns; ++column) {
      const std::size_t cell = std::size_t(start) + std::size_t(row * columns + column);
      line += char(cells[(2 * cell) % cellBytes]);
    }
  }
  return text;
}

}  // namespace

void RecordGraphicsTextRow(int row, std::string_view cp437) { graphicsRows[row] = cp437; }

void RecordGraphicsText(int row, int column, std::string_view cp437) {
  std::string& line = graphicsRows[row];
  const std::size_t end = std::size_t(column) + cp437.size();
  if (line.size() < end) line.resize(end, ' ');
  line.replace(std::size_t(column), cp437.size(), cp437);
}

void ClearGraphicsText() { graphicsRows.clear(); }

ScreenTextCells ScreenCells() {
  const DisplayGeometry geometry = CurrentGeometry();
  if (CurrentDisplay() == DisplayKind::Text80x25 && geometry.cellWidth > 0) {
    const int columns = geometry.width / geometry.cellWidth;
    const int rows = geometry.height / geometry.cellHeight;
    ScreenTextCells text{geometry.cellWidth, geometry.cellHeight, {}};
    if (InstalledAdapter() == Adapter::Hercules) {
      const auto& crtc = Hercules().crtc.registers;
      const auto start = std::uint16_t(crtc[kCrtcStartHigh] << 8 | crtc[kCrtcStartHigh + 1]);
      text.rows =
          TextScreenRows(Hercules().memory.data(), Hercules().memory.size(), start, columns, rows);
    } else {
      text.rows = TextScreenRows(VgaMemory().text.data(), VgaMemory().text.size(),
                                 CrtcWord(kCrtcStartHigh), columns, rows);
    }
    return text;
  }
  return {kGraphicsCellPixels, kGraphicsCellPixels, graphicsRows};
}

std::string ScreenTextUtf8() {
  std::string text;
  for (const auto& [row, cp437] : ScreenCells().rows) AddLine(text, cp437);
  return text;
}

}  // namespace platform
