// The ILBM viewer: a 320×200, 8-plane, ByteRun1 IFF picture in mode 13h.
//
// ShowIlbm reads the whole file into one heap block (the image), turns all 256 colours black
// (each entry written during a vertical retrace), finds the five ids it needs by looking at every
// even offset from the start, decodes 200 rows of eight plane rows each into the screen while
// the colours are black, and finally loads the picture's palette so the picture appears at once.
// The chunk structure is never followed: only the positions of the ids count.
//
// Every read of the file image goes through ImageByte, which answers 0 past the bytes the file
// supplied, so damaged files (BODY data that run out, a CMAP near the end, no CMAP in a small
// file) never read outside the block.

#include "pictures/ilbm_viewer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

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
constexpr std::uint32_t kMaxImageBytes = kIlbmLargestFileBytes;
constexpr std::size_t kChunkHeaderBytes = 8;  // the id and the length before a chunk's data
constexpr std::size_t kPaletteBytes = 768;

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
  std::int32_t scanPosition = 0;                // where the picture data are read next
  std::array<IlbmPaletteEntry, 256> palette{};  // 6-bit values, from the CMAP
  std::array<PlaneRow, kPlanes> planeRows{};    // the eight plane rows of a screen row
  std::array<std::uint8_t, kScreenWidth> screenRow{};
};

IlbmState state;

std::uint8_t ImageByte(std::int64_t offset) {
  if (offset < 0 || offset >= state.imageBytes) return 0;
  return state.image[offset];
}

void ReadCmap(std::uint16_t offset) {
  for (int i = 0; i < 256; ++i) {
    std::int64_t at = std::int64_t(offset) + 3 * i;
    state.palette[i] = {std::uint8_t(ImageByte(at) >> 2), std::uint8_t(ImageByte(at + 1) >> 2),
                        std::uint8_t(ImageByte(at + 2) >> 2)};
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
  for (PlaneRow& planeRow : state.planeRows) {
    state.scanPosition = std::int32_t(DecodeByteRun1Row(
        state.image, state.imageBytes, std::size_t(state.scanPosition), planeRow.data()));
  }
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

std::string Number(std::size_t value) { return std::to_string(value); }

}  // namespace

std::optional<std::size_t> FindIlbmId(const std::uint8_t* bytes, std::size_t size, const char* id) {
  for (std::size_t at = 0; at + 4 <= size; at += 2) {
    if (std::memcmp(bytes + at, id, 4) == 0) return at;
  }
  return std::nullopt;
}

std::size_t DecodeByteRun1Row(const std::uint8_t* bytes, std::size_t size, std::size_t at,
                              std::uint8_t* row) {
  auto next = [&] { return at < size ? bytes[at++] : (++at, std::uint8_t(0)); };
  for (int k = 0; k < kPlaneRowBytes;) {
    const auto n = std::int8_t(next());
    if (n >= 0) {  // the literal bytes as a block: those the file holds, then zeros
      const std::size_t count = std::size_t(n) + 1;
      const std::size_t held = at < size ? std::min(count, size - at) : 0;
      if (row) {
        if (held > 0) std::memcpy(row + k, bytes + at, held);
        std::fill_n(row + k + held, count - held, 0);
      }
      at += count;
      k += n + 1;
    } else if (n != -128) {
      const std::uint8_t value = next();
      if (row) std::fill_n(row + k, 1 - n, value);
      k += 1 - n;
    }
  }
  return at;
}

// The ids are looked for in the part of the file that the viewer's block holds.
PictureProbe ProbeIlbm(const PictureSample& sample) {
  const FileBytes& file = sample.head;
  PictureProbe probe;
  if (sample.sizeBytes > kIlbmLargestFileBytes) {
    probe.problems.push_back(Number(sample.sizeBytes) + " bytes: the ILBM viewer holds at most " +
                             Number(kIlbmLargestFileBytes) + " bytes");
  }
  bool allFound = true;
  for (const char* id : {"FORM", "ILBM", "BMHD", "CMAP", "BODY"}) {
    if (!FindIlbmId(file.data(), file.size(), id)) {
      probe.problems.push_back(std::string("no ") + id +
                               " at an even offset: the picture would stay black");
      allFound = false;
    }
  }
  if (!allFound) return probe;
  const std::size_t bmhd = *FindIlbmId(file.data(), file.size(), "BMHD") + kChunkHeaderBytes;
  if (bmhd + 11 <= file.size()) {
    probe.readable = true;
    probe.width = std::uint32_t(file[bmhd] << 8 | file[bmhd + 1]);
    probe.height = std::uint32_t(file[bmhd + 2] << 8 | file[bmhd + 3]);
    probe.colours = file[bmhd + 8] < 32 ? 1u << file[bmhd + 8] : 0;
  }
  if (!probe.readable || probe.width != kScreenWidth || probe.height != kScreenRows ||
      file[bmhd + 8] != kPlanes || file[bmhd + 9] != 0 || file[bmhd + 10] != 1) {
    probe.problems.push_back(
        "not a picture of 320 x 200 pixels in 8 planes, without mask, ByteRun1-"
        "packed: it would show distorted");
  }
  if (*FindIlbmId(file.data(), file.size(), "CMAP") + kChunkHeaderBytes + kPaletteBytes >
      file.size()) {
    probe.problems.push_back(
        "CMAP of fewer than 256 colours at the end of the file: wrong colours");
  }
  std::size_t at = *FindIlbmId(file.data(), file.size(), "BODY") + kChunkHeaderBytes;
  for (int planeRow = 0; planeRow < kScreenRows * kPlanes; ++planeRow)
    at = DecodeByteRun1Row(file.data(), file.size(), at, nullptr);
  if (at > file.size()) probe.problems.push_back("the picture data (BODY) end before row 200");
  return probe;
}

void ShowIlbm(const platform::String255& fileName, IlbmParts parts) {
  state = IlbmState{};
  LoadFileImage(fileName);

  bool allFound = true;
  for (const char* id : {"FORM", "ILBM", "BMHD"})
    allFound = FindIlbmId(state.image, state.imageBytes, id).has_value() && allFound;
  const std::optional<std::size_t> cmap = FindIlbmId(state.image, state.imageBytes, "CMAP");
  ReadCmap(cmap ? std::uint16_t(*cmap + kChunkHeaderBytes) : 0);
  const std::optional<std::size_t> body = FindIlbmId(state.image, state.imageBytes, "BODY");

  if (allFound && cmap && body) {
    if (parts != IlbmParts::PaletteOnly) DrawPicture(std::uint16_t(*body + kChunkHeaderBytes));
    if (parts != IlbmParts::PictureOnly) LoadPalette();
  }
  FreeMem(state.image, state.blockBytes);
  state.image = nullptr;
}

void ResetIlbmViewer() { state = IlbmState{}; }

}  // namespace pictures
