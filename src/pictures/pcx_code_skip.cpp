// Codes are passed one by one while the read buffer holds the file's bytes: that work is bounded
// by the file. Past the file's end a refill reads nothing and the same buffer comes round again
// and again; for such a buffer tables are made once, saying for a code that starts at each
// position where the codes from there leave the buffer and how many columns they cover, and
// where 1, 2, 4, … 4096 codes from there end and what they cover. A line then costs a step for
// every buffer it passes whole and at most one jump of each length.

#include "pictures/pcx_code_skip.h"

#include <array>
#include <vector>

#include "pictures/pcx_viewer.h"
#include "pictures/pcx_viewer_state.h"

namespace pictures {
namespace {

constexpr std::uint32_t kBufferBytes = kPcxReadBufferBytes;
constexpr std::uint32_t kWrapColumn = 65536;  // the writer's 16-bit column is 0 again here
constexpr int kJumpLengths = 13;              // jumps of 2^0 … 2^12 codes
constexpr std::uint16_t kLeaves = 0xFFFF;     // the codes reach past the buffer's end

// Indexed by the buffer position of a code, kBufferBytes + 1 entries (the last: the end).
struct Jumps {
  std::vector<std::uint16_t> after;    // after 2^k codes from here, or kLeaves
  std::vector<std::uint32_t> columns;  // the columns of those codes
};
struct SkipTables {
  bool valid = false;
  std::vector<std::uint16_t> endOf;         // after the codes from here that lie in the buffer
  std::vector<std::uint32_t> columnsToEnd;  // the columns of those codes
  std::array<Jumps, kJumpLengths> jumps;    // jumps[k]: 2^k codes
};
SkipTables tables;

bool IsRun(std::uint8_t code) { return code >= 0xC0; }
std::uint32_t CodeColumns(std::uint8_t code) { return IsRun(code) ? code & 0x3Fu : 1u; }

void BuildTables() {
  const std::uint8_t* buffer = pcxViewer.readBuffer;
  tables.endOf.assign(kBufferBytes + 1, kBufferBytes);
  tables.columnsToEnd.assign(kBufferBytes + 1, 0);
  Jumps& one = tables.jumps[0];
  one.after.assign(kBufferBytes + 1, kLeaves);
  one.columns.assign(kBufferBytes + 1, 0);
  for (std::uint32_t p = kBufferBytes; p-- > 0;) {
    const std::uint32_t next = p + (IsRun(buffer[p]) ? 2 : 1);
    if (next > kBufferBytes) {  // a run whose value byte comes after the refill
      tables.endOf[p] = std::uint16_t(p);
      continue;
    }
    tables.endOf[p] = tables.endOf[next];
    tables.columnsToEnd[p] = CodeColumns(buffer[p]) + tables.columnsToEnd[next];
    one.after[p] = std::uint16_t(next);  // the end itself (kBufferBytes) starts no code
    one.columns[p] = CodeColumns(buffer[p]);
  }
  one.after[kBufferBytes] = kLeaves;
  for (int k = 1; k < kJumpLengths; ++k) {
    const Jumps& half = tables.jumps[k - 1];
    Jumps& whole = tables.jumps[k];
    whole.after.assign(kBufferBytes + 1, kLeaves);
    whole.columns.assign(kBufferBytes + 1, 0);
    for (std::uint32_t p = 0; p < kBufferBytes; ++p) {
      const std::uint16_t middle = half.after[p];
      if (middle == kLeaves || half.after[middle] == kLeaves) continue;
      whole.after[p] = half.after[middle];
      whole.columns[p] = half.columns[p] + half.columns[middle];
    }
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
    // Longest first: when 2^(k+1) codes did not fit, 2^k fit at most once.
    for (int k = kJumpLengths - 1; k >= 0; --k) {
      const Jumps& jump = tables.jumps[k];
      if (jump.after[p] != kLeaves && x + jump.columns[p] <= lineEnd) {
        x += jump.columns[p];
        p = jump.after[p];
      }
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
