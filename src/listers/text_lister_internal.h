#pragma once
// The text-mode lister's records, state and inner operations, shared with its tests.

#include <cstdint>
#include <string_view>

#include "platform/runtime/heap.h"
#include "platform/runtime/short_string.h"

namespace listers {

inline constexpr int kArticleRows = 24;     // screen rows 1–24 show article lines
inline constexpr int kVisibleColumns = 79;  // characters shown from the first column on
inline constexpr int kLastFirstColumn = 180;

// One stored line of the article, on the heap, doubly linked in file order.
struct ArticleLine {
  platform::ShortString<200> text;
  ArticleLine* next = nullptr;
  ArticleLine* prev = nullptr;
};
// ArticleLine on the real-mode heap: the 200-character string and two links.
inline constexpr std::uint32_t kArticleLineBytes =
    platform::ShortStringBytes(200) + 2 * platform::kFarPointerBytes;
// Loading stops (the article is cut) when no more than this is free before a line.
inline constexpr std::uint32_t kArticleReserveBytes = 300;

// The state of one call of ShowArticle.
struct ArticleView {
  platform::String255 name;
  std::uint8_t attribute = 0;       // low nibble text colour, high nibble background
  std::uint8_t savedAttribute = 0;  // TextAttr at entry
  ArticleLine* head = nullptr;
  ArticleLine* top = nullptr;  // the line on screen row 1
  std::int32_t topIndex = 0;   // 0-based number of the top line
  std::int32_t lineCount = 0;
  std::uint8_t firstColumn = 1;  // 1 … 180
  platform::HeapMark heapMark = 0;
};

// Kept between calls.
struct TextListerState {
  bool mousePresent = false;
  std::uint16_t mouseButtons = 0;  // bit 0 left, bit 1 right
  std::uint16_t mouseRow = 0;      // pointer y div 8 + 1
  bool cursorHidden = false;
  std::uint16_t savedCursorStart = 0;
  std::uint16_t savedCursorEnd = 0;
  // The place of the page last drawn (top line from 0, first column from 1): what a host that
  // starts the program again brings the reader back to (--watch). The lister never reads it.
  std::int32_t shownTopIndex = 0;
  std::uint8_t shownFirstColumn = 1;
};
extern TextListerState textListerState;

// The 27-character banner in the middle of the status bar.
extern const char kArticleBanner[];

// Reads the article `view.name` of "artikel.dat" into view.head and view.lineCount.
void LoadArticle(ArticleView& view);
// Draws rows 1–24 from view.top and the position field of row 25.
void DrawArticlePage(const ArticleView& view);
// Sets the console attribute to (foreground + 16 × background) mod 256.
void SetTextAttr(std::uint8_t foreground, std::uint8_t background);
// Writes `text` on `row` from column 40 − (length div 2).
void WriteCentred(int row, std::string_view text);
void HideTextCursor();
void RestoreTextCursor();

}  // namespace listers
