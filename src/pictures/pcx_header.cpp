#include "pictures/pcx_header.h"

#include <algorithm>

namespace pictures {
namespace {

std::uint16_t Word(const std::uint8_t* block, int offset) {
  return std::uint16_t(block[offset] | (block[offset + 1] << 8));
}

}  // namespace

PcxHeader ReadPcxHeader(const std::uint8_t* block) {
  PcxHeader header;
  header.version = block[1];
  header.bitsPerPixel = block[3];
  header.xMin = Word(block, 4);
  header.yMin = Word(block, 6);
  header.xMax = Word(block, 8);
  header.yMax = Word(block, 10);
  header.hRes = Word(block, 12);
  header.vRes = Word(block, 14);
  std::copy_n(block + 16, header.palette.size(), header.palette.begin());
  header.nPlanes = block[65];
  header.bytesPerLine = Word(block, 66);
  return header;
}

}  // namespace pictures
