// Codes are passed one by one while the read buffer holds the file's bytes: that work is bounded
// by the file. Past the file's end a refill reads nothing and the same buffer comes round again
// and again; for such a buffer two tables are made once, saying for a code that starts at each
// position where the codes from there leave the buffer and how many columns they cover, and
// where 64 codes from there end and what they cover. A line then costs a step for every buffer
// it passes whole, a few strides and at most a stride's codes one by one.

#include "pictures/pcx_code_skip.h"

#include <vector>

#include "pictures/pcx_viewer.h"
#include "pictures/pcx_viewer_state.h"

namespace pictures {
namespace {

constexpr std::uint32_t kBufferBytes = kPcxReadBufferBytes;
constexpr std::uint32_t kWrapColumn = 65536;  // the writer's 16-bit column is 0 again here
constexpr int kStrideDoublings = 6;           // a stride of 64 codes
constexpr std::uint16_t kLeaves = 0xFFFF;     // the codes reach past the buffer's end

// Indexed by the buffer position of a code, kBufferBytes + 1 entries (the last: the end).
struct SkipTables {
  bool valid = false;
  std::vector<std::uint16_t> endOf;          // after the codes from here that lie in the buffer
  std::vector<std::uint32_t> columnsToEnd;   // the columns of those codes
  std::vector<std::uint16_t> afterStride;    // after 64 codes from here, or kLeaves
  std::vector<std::uint32_t> strideColumns;  // the columns of those 64 codes
};
SkipTables tables;

bool IsRun(std::uint8_t code) { return code >= 0xC0; }
std::uint32_t CodeColumns(std::uint8_t code) { return IsRun(code) ? code & 0x3Fu : 1u; }

void BuildTables() {
  const std::uint8_t* buffer = pcxViewer.readBuffer;
  tables.endOf.assign(kBufferBytes + 1, kBufferBytes);
  tables.columnsToEnd.assign(kBufferBytes + 1, 0);
  tables.afterStride.assign(kBufferBytes + 1, kLeaves);
  tables.strideColumns.assign(kBufferBytes + 1, 0);
  for (std::uint32_t p = kBufferBytes; p-- > 0;) {
    const std::uint32_t next = p + (IsRun(buffer[p]) ? 2 : 1);
    if (next > kBufferBytes) {  // a run whose value byte comes after the refill
      tables.endOf[p] = std::uint16_t(p);
      continue;
    }
    tables.endOf[p] = tables.endOf[next];
    tables.columnsToEnd[p] = CodeColumns(buffer[p]) + tables.columnsToEnd[next];
    tables.afterStride[p] = std::uint16_t(next);
    tables.strideColumns[p] = CodeColumns(buffer[p]);
  }
  tables.afterStride[kBufferBytes] = kLeaves;  // no code starts at the end
  for (int doubling = 0; doubling < kStrideDoublings; ++doubling) {
    std::vector<std::uint16_t> after(kBufferBytes + 1, kLeaves);
    std::vector<std::uint32_t> columns(kBufferBytes + 1, 0);
    for (std::uint32_t p = 0; p < kBufferBytes; ++p) {
      const std::uint16_t half = tables.afterStride[p];
      if (half == kLeaves || tables.afterStride[half] == kLeaves) continue;
      after[p] = tables.afterStride[half];
      columns[p] = tables.strideColumns[p] + tables.strideColumns[half];
    }
    tables.afterStride = std::move(after);
    tables.strideColumns = std::move(columns);
  }
  tables.valid = true;
}

// Whole codes from the tables while the line goes on past them.
std::uint32_t JumpInRepeatedBuffer(std::uint32_t x, std::uint32_t lineEnd) {
  std::uint32_t p = pcxViewer.readPosition;
  if (x + tables.columnsToEnd[p] <= lineEnd) {
    x += tables.columnsToEnd[p];
    p = tables.endOf[p];
  } else {
    while (tables.afterStride[p] != kLeaves && x + tables.strideColumns[p] <= lineEnd) {
      x += tables.strideColumns[p];
      p = tables.afterStride[p];
    }
  }
  pcxViewer.readPosition = std::uint16_t(p);
  return x;
}

}  // namespace

void ForgetPcxSkipTables() { tables.valid = false; }

std::uint32_t SkipPcxCodes(std::uint32_t x, std::uint32_t lineEnd) {
  while (x <= lineEnd) {
    if (pcxViewer.readPosition >= kBufferBytes) RefillPcxBuffer();
    if (pcxViewer.lastRefillBytes == 0) {
      if (!tables.valid) BuildTables();
      x = JumpInRepeatedBuffer(x, lineEnd);
      if (pcxViewer.readPosition >= kBufferBytes) continue;
    }
    const std::uint8_t code = pcxViewer.readBuffer[pcxViewer.readPosition];
    if (x + CodeColumns(code) > kWrapColumn) break;
    ++pcxViewer.readPosition;
    if (IsRun(code)) NextPcxByte();
    x += CodeColumns(code);
  }
  return x;
}

}  // namespace pictures
