#pragma once
// What the PCX viewer's front end and its display paths share while one picture is shown: the
// open file, the header block and its fields, and the byte source of the picture data.

#include <cstdint>

#include "pictures/pcx_header.h"
#include "pictures/pcx_viewer.h"
#include "platform/runtime/dos_files.h"

namespace pictures {

struct PcxViewerState {
  platform::File file;
  std::uint8_t* headerBlock = nullptr;  // the file's first 128 bytes, on the heap
  PcxHeader header;                     // the fields of headerBlock
  std::uint8_t* readBuffer = nullptr;   // 4097 bytes from the heap
  std::uint16_t readPosition = 0;       // above 4096: the buffer is used up
  std::uint32_t lastRefillBytes = 0;    // what the last refill read (0: the buffer is as before)
};

extern PcxViewerState pcxViewer;

// Reads the buffer's next 4097 bytes from the file, from position 0 of the buffer; bytes the
// file no longer has leave the buffer's bytes as they were.
void RefillPcxBuffer();

// The next byte of the picture data (inline: the decoder asks for every byte).
inline std::uint8_t NextPcxByte() {
  if (pcxViewer.readPosition > kPcxReadBufferBytes - 1) RefillPcxBuffer();
  return pcxViewer.readBuffer[pcxViewer.readPosition++];
}

}  // namespace pictures
