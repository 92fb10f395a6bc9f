#pragma once
// What the PCX viewer's front end and its display paths share while one picture is shown: the
// open file, the header block and its fields, and the byte source of the picture data.

#include <cstdint>

#include "pictures/pcx_header.h"
#include "platform/runtime/dos_files.h"

namespace pictures {

struct PcxViewerState {
  platform::File file;
  std::uint8_t* headerBlock = nullptr;  // the file's first 128 bytes, on the heap
  PcxHeader header;                     // the fields of headerBlock
  std::uint8_t* readBuffer = nullptr;   // 4097 bytes from the heap
  std::uint16_t readPosition = 0;       // above 4096: the buffer is used up
};

extern PcxViewerState pcxViewer;

// The next byte of the picture data.
std::uint8_t NextPcxByte();

}  // namespace pictures
