#pragma once
// The graphics-mode lister's records and inner operations, shared with its tests.

#include <cstdint>
#include <string_view>

#include "platform/runtime/heap.h"
#include "platform/runtime/short_string.h"

namespace listers {

inline constexpr int kCellColumns = 80;
inline constexpr int kBarRow = 58;     // cell row of the position field and the banner
inline constexpr int kButtonRow = 59;  // cell row of the three mouse fields
inline constexpr int kButtonWidth = 214;

// One stored line of the text file, on the heap, singly linked in file order.
struct TextFileLine {
  platform::ShortString<80> text;
  TextFileLine* next = nullptr;
};
// TextFileLine on the real-mode heap: the 80-character string and one link.
inline constexpr std::uint32_t kTextFileLineBytes =
    platform::ShortStringBytes(80) + platform::kFarPointerBytes;

// The state of one call of ShowTextFile.
struct TextFileView {
  platform::String255 fileName;
  std::uint8_t firstRow = 3;
  TextFileLine* head = nullptr;
  TextFileLine* top = nullptr;      // the line in the first page row
  std::uint16_t topLineNumber = 1;  // 1-based
  std::uint16_t lineCount = 0;
};

// Kept between calls: the place of the page last drawn (its top line from 1, and the lines a page
// moves), for a host that starts the program again (--watch). The lister never reads it.
struct GraphicsListerState {
  std::uint16_t shownTopLineNumber = 1;
  std::uint16_t shownRowsPerPage = 0;
};
extern GraphicsListerState graphicsListerState;

// The 37-character banner of the bar row, and the 80-character button row.
extern const char kTextFileBanner[];
extern const char kButtonRowText[];

// Writes `text` (at most 80 characters) from cell column 0 of cell row `row` in ink 14 on paper
// 1 and paints the rest of the row with paper.
void DrawTextRow(int row, std::string_view text);
// Writes `text` into the bar row from cell column `column` in ink 1 on paper 14.
void DrawBarText(int column, std::string_view text);
void DrawListerFrame(const TextFileView& view);
void LoadTextFile(TextFileView& view);
void DrawTextFilePage(const TextFileView& view);
void InitListerMouse();
// 0 when no button is down, otherwise the third of the screen under the pointer (1, 2 or 3).
std::uint8_t ButtonAt();

}  // namespace listers
