// The ILBM viewer: a 320×200, 8-plane, ByteRun1 IFF picture in mode 13h.
//
// ShowIlbm reads the whole file into one heap block (the image), turns all 256 colours black
// (each entry written during a vertical retrace), finds the five ids it needs by looking at every
// even offset from the start, decodes 200 rows of eight plane rows each into the screen while
// the colours are black, and finally loads the picture's palette so the picture appears at once.
// The chunk structure is never followed: only the positions of the ids count.
//
// Every read of the file image goes through ImageByte or NextScanBytes, which answer 0 past the
// bytes the file supplied, so damaged files (BODY data that run out, a CMAP near the end, no CMAP
// in a small file) never read outside the block.

#include "pictures/ilbm_viewer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/runtime/dos_files.h"
#include "platform/runtime/heap.h"

namespace pictures {
namespace {

using namespace platform;

constexpr std::uint16_t kScreenWidth = 320;
constexpr std::uint16_t kScreenRows = 200;
constexpr int kPlanes = 8;
constexpr int kPlaneRowBytes = 40;
constexpr std::uint32_t kSpareBytes = kIlbmSpareBytes;
// The largest file image that fits one heap block together with its spare bytes; the bytes of a
// larger file past this point are treated as missing.
constexpr std::uint32_t kMaxImageBytes = kMaxBlockBytes - kSpareBytes;

// One plane row; a run may pass byte 39.
using PlaneRow = std::array<std::uint8_t, 1000>;

struct IlbmPaletteEntry {
  std::uint8_t red, green, blue;
};

struct IlbmState {
  std::uint8_t* image = nullptr;  // the file's bytes, in one heap block
  std::uint32_t imageBytes = 0;   // bytes of the file held in the image
  std::uint32_t blockBytes = 0;   // size of the heap block
  std::int32_t fileSize = 0;
  std::int32_t scanPosition = 0;
  std::array<IlbmPaletteEntry, 256> palette{};  // 6-bit values, from the CMAP
  std::array<PlaneRow, kPlanes> planeRows{};    // the eight plane rows of a screen row
  std::array<std::uint8_t, kScreenWidth> screenRow{};
};

IlbmState state;

struct ChunkSearch {
  bool found = false;
  std::uint16_t dataOffset = 0;
};

std::uint8_t ImageByte(std::int64_t offset) {
  if (offset < 0 || offset >= state.imageBytes) return 0;
  return state.image[offset];
}

std::uint8_t NextScanByte() { return ImageByte(state.scanPosition++); }

// The next `count` bytes from the scan position (never negative), 0 past the image.
void NextScanBytes(std::uint8_t* target, int count) {
  const std::int64_t left = std::int64_t(state.imageBytes) - state.scanPosition;
  const int inImage = int(std::clamp<std::int64_t>(left, 0, count));
  if (inImage > 0) std::memcpy(target, state.image + state.scanPosition, std::size_t(inImage));
  std::fill_n(target + inImage, count - inImage, 0);
  state.scanPosition += count;
}

ChunkSearch FindChunk(const char (&id)[5]) {
  ChunkSearch search;
  state.scanPosition = 0;
  // Past the image every byte reads 0 and no id can match, so the scan may stop there.
  std::int32_t lastPosition =
      std::min<std::int32_t>(state.fileSize, std::int32_t(state.imageBytes));
  while (!search.found && state.scanPosition <= lastPosition) {
    bool match = true;
    for (int i = 0; i < 4 && match; ++i) {
      match = ImageByte(state.scanPosition + i) == std::uint8_t(id[i]);
    }
    if (match) {
      search.found = true;
      search.dataOffset = std::uint16_t(state.scanPosition + 8);
    } else {
      state.scanPosition += 2;
    }
  }
  return search;
}

void ReadCmap(std::uint16_t offset) {
  for (int i = 0; i < 256; ++i) {
    std::int64_t at = std::int64_t(offset) + 3 * i;
    state.palette[i] = {std::uint8_t(ImageByte(at) >> 2), std::uint8_t(ImageByte(at + 1) >> 2),
                        std::uint8_t(ImageByte(at + 2) >> 2)};
  }
}

// ByteRun1: n ≥ 0 copies n + 1 literal bytes, n = −128 is a no-op, other negative n repeat the
// next byte 1 − n times. A run may end past byte 39; the overshoot lands in the buffer's spare
// room and is not used.
void DecodePlaneRow(PlaneRow& planeRow) {
  int k = 0;
  while (k < kPlaneRowBytes) {
    auto n = std::int8_t(NextScanByte());
    if (n >= 0) {
      NextScanBytes(&planeRow[k], n + 1);
      k += n + 1;
    } else if (n != -128) {
      std::uint8_t value = NextScanByte();
      std::fill_n(planeRow.begin() + k, 1 - n, value);
      k += 1 - n;
    }
  }
}

// For plane p and every byte value, its eight bits spread into bit p of eight pixel bytes,
// leftmost pixel in the lowest byte, so a plane byte turns into its share of eight pixels with
// one table load.
using BitSpread = std::array<std::array<std::uint64_t, 256>, kPlanes>;
constexpr BitSpread MakeBitSpread() {
  BitSpread table{};
  for (int p = 0; p < kPlanes; ++p) {
    for (int value = 0; value < 256; ++value) {
      std::uint64_t spread = 0;
      for (int i = 0; i < 8; ++i) {
        if (value & (0x80 >> i)) spread |= std::uint64_t(1) << (8 * i + p);
      }
      table[p][value] = spread;
    }
  }
  return table;
}
constexpr BitSpread kBitSpread = MakeBitSpread();

// Plane p of the row lands in bit p of each pixel's colour index: the eight plane rows are
// decoded first, then every eight pixels are one word of eight table loads.
void BuildScreenRow() {
  for (PlaneRow& planeRow : state.planeRows) DecodePlaneRow(planeRow);
  const auto& rows = state.planeRows;
  for (int k = 0; k < kPlaneRowBytes; ++k) {
    const std::uint64_t pixels = kBitSpread[0][rows[0][k]] | kBitSpread[1][rows[1][k]] |
                                 kBitSpread[2][rows[2][k]] | kBitSpread[3][rows[3][k]] |
                                 kBitSpread[4][rows[4][k]] | kBitSpread[5][rows[5][k]] |
                                 kBitSpread[6][rows[6][k]] | kBitSpread[7][rows[7][k]];
    // Pixel 8k + i is byte i of the word.
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&state.screenRow[8 * k], &pixels, 8);
    } else {
      for (int i = 0; i < 8; ++i) state.screenRow[8 * k + i] = std::uint8_t(pixels >> (8 * i));
    }
  }
}

void SetDacEntry(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  PortOut(0x3C8, index);
  PortOut(0x3C9, red);
  PortOut(0x3C9, green);
  PortOut(0x3C9, blue);
}

void SetDacEntryInRetrace(std::uint8_t index, std::uint8_t red, std::uint8_t green,
                          std::uint8_t blue) {
  std::uint16_t statusPort = MemReadWord(kBiosDataSegment, kBiosCrtBasePort) + 6;
  PollPortUntil(statusPort, 0x08, 0x08);
  SetDacEntry(index, red, green, blue);
}

void LoadFileImage(const platform::String255& fileName) {
  File file;
  Assign(file, fileName);
  Reset(file, 1);
  state.fileSize = FileSize(file);
  state.imageBytes = std::min<std::uint32_t>(std::uint32_t(state.fileSize), kMaxImageBytes);
  state.blockBytes = state.imageBytes + kSpareBytes;
  state.image = static_cast<std::uint8_t*>(GetMem(state.blockBytes));
  for (int index = 0; index < 256; ++index) SetDacEntryInRetrace(std::uint8_t(index), 0, 0, 0);
  std::uint32_t done = 0;
  BlockRead(file, state.image, state.imageBytes, done);
  state.imageBytes = done;
  Close(file);
}

void DrawPicture(std::uint16_t bodyOffset) {
  state.scanPosition = bodyOffset;
  for (std::uint16_t row = 0; row < kScreenRows; ++row) {
    BuildScreenRow();
    MoveToMem(0xA000, std::uint16_t(kScreenWidth * row), state.screenRow.data(), kScreenWidth);
  }
}

void LoadPalette() {
  for (int index = 0; index < 256; ++index) {
    const IlbmPaletteEntry& entry = state.palette[index];
    SetDacEntry(std::uint8_t(index), entry.red, entry.green, entry.blue);
  }
}

}  // namespace

void ShowIlbm(const platform::String255& fileName, IlbmParts parts) {
  state = IlbmState{};
  LoadFileImage(fileName);

  bool allFound = FindChunk("FORM").found;
  allFound = FindChunk("ILBM").found && allFound;
  allFound = FindChunk("BMHD").found && allFound;
  ChunkSearch cmap = FindChunk("CMAP");
  ReadCmap(cmap.dataOffset);
  ChunkSearch body = FindChunk("BODY");

  if (allFound && cmap.found && body.found) {
    if (parts != IlbmParts::PaletteOnly) DrawPicture(body.dataOffset);
    if (parts != IlbmParts::PictureOnly) LoadPalette();
  }
  FreeMem(state.image, state.blockBytes);
  state.image = nullptr;
}

void ResetIlbmViewer() { state = IlbmState{}; }

}  // namespace pictures
