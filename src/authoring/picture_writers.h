#pragma once
// Writers of the picture formats the viewers show: 16-colour four-plane PCX (version 5, palette
// in the header), 256-colour PCX (one plane, 0Ch and a 768-byte palette at the end), and the
// 320×200 8-plane ByteRun1 IFF ILBM with a 256-entry CMAP.

#include "authoring/image.h"

namespace authoring {

// `image.palette` holds at least 16 colours; indices must be below 16.
Bytes EncodePcx16(const IndexedImage& image);
// `image.palette` holds at most 256 colours; missing entries are written black.
Bytes EncodePcx256(const IndexedImage& image);
// A 320×200 picture with up to 256 colours.
Bytes EncodeIlbm(const IndexedImage& image);

// PCX run-length code of one line (runs never cross the line's end).
void AppendPcxRuns(Bytes& out, const std::uint8_t* line, std::size_t length);
// ByteRun1 code of one plane row.
void AppendByteRun1(Bytes& out, const std::uint8_t* row, std::size_t length);

}  // namespace authoring
