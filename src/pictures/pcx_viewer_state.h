#pragma once
// What the PCX viewer's front end and its display paths share while one picture is shown: the
// open file, the 128-byte header block and the byte source of the picture data.

#include <cstdint>

#include "platform/runtime/dos_files.h"

namespace pictures {

struct PcxViewerState {
  platform::File file;
  std::uint8_t* header = nullptr;      // the header block (PcxHeader), 128 bytes from the heap
  std::uint8_t* readBuffer = nullptr;  // PcxReadBuffer, 4097 bytes from the heap
  std::uint16_t readPosition = 0;      // above 4096: the buffer is used up
};

extern PcxViewerState pcxViewer;

// The next byte of the picture data.
std::uint8_t NextPcxByte();

// Fields of the header block (words little-endian).
inline constexpr int kPcxHeaderBytes = 128;
inline constexpr int kHeaderPaletteOffset = 16;

inline std::uint16_t HeaderWord(int offset) {
  return std::uint16_t(pcxViewer.header[offset] | (pcxViewer.header[offset + 1] << 8));
}
inline std::uint8_t BitsPerPixel() { return pcxViewer.header[3]; }
inline std::uint16_t Ymin() { return HeaderWord(6); }
inline std::uint16_t Ymax() { return HeaderWord(10); }
inline std::uint8_t NPlanes() { return pcxViewer.header[65]; }
inline std::uint16_t BytesPerLine() { return HeaderWord(66); }
inline std::uint8_t* HeaderPalette() { return pcxViewer.header + kHeaderPaletteOffset; }

}  // namespace pictures
