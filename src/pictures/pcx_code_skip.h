#pragma once
// Passing the PCX codes of a line that the pixel writer would not draw: the columns past the
// screen. The codes are read exactly as DecodePcxLine reads them, with the same buffer refills
// at the same points, only without a call of the writer for every column; so a header that
// claims lines far wider than the screen costs the file's bytes and a few steps a line.

#include <cstdint>

namespace pictures {

// Reads the codes of a line from column `x` on as DecodePcxLine does while `x` is at most
// `lineEnd`, without plotting, and gives the column after them. It stops early, before reading
// it, at a code whose run would reach column 65536 (where the writer's 16-bit column wraps
// back onto the screen), so that the caller plots that one.
std::uint32_t SkipPcxCodes(std::uint32_t x, std::uint32_t lineEnd);

// Forgets what SkipPcxCodes learnt of the read buffer; called when the buffer is refilled with
// new bytes or another picture starts.
void ForgetPcxSkipTables();

}  // namespace pictures
