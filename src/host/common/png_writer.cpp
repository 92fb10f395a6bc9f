// PNG screenshots: palette indices packed four bits a pixel when the palette has at most 16
// colours (every 16-colour screen), else eight, and one or two bits when the pixels use no more
// than 2 or 4 of the colours (the palette then holds only those), or 8-bit RGB for a frame of
// colours (the window's scaled screenshot); rows without filters, deflated in one piece by
// libdeflate at its fastest level (half the instructions of zlib's fastest level and smaller
// output); the chunks are written here.

#include "host/common/png_writer.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace host {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct CompressorFreer {
  void operator()(libdeflate_compressor* compressor) const {
    libdeflate_free_compressor(compressor);
  }
};

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int kFastestLevel = 1;

void StoreBigEndian(std::uint8_t* at, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) *at++ = std::uint8_t(value >> shift);
}

void PutBigEndian(Bytes& out, std::uint32_t value) {
  out.resize(out.size() + 4);
  StoreBigEndian(&out[out.size() - 4], value);
}

// A chunk's length and type; its data follows, then PutCrc.
std::size_t PutChunkStart(Bytes& out, std::string_view type, std::size_t length) {
  PutBigEndian(out, std::uint32_t(length));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  return typeAt;
}

// The CRC of the type and data of the chunk whose type is at `typeAt`.
void PutCrc(Bytes& out, std::size_t typeAt) {
  PutBigEndian(out, std::uint32_t(libdeflate_crc32(0, &out[typeAt], out.size() - typeAt)));
}

void PutChunk(Bytes& out, std::string_view type, const Bytes& data) {
  const std::size_t typeAt = PutChunkStart(out, type, data.size());
  out.insert(out.end(), data.begin(), data.end());
  PutCrc(out, typeAt);
}

// A picture as PNG stores it: the header's fields, the palette's colours (none for RGB) and the
// rows, each behind its filter byte (none).
struct Raster {
  int width = 0, height = 0;
  std::uint8_t bitDepth = 8, colourType = 0;
  Bytes palette;
  Bytes lines;
};
constexpr std::uint8_t kRgbColourType = 2, kPaletteColourType = 3;

void PutRgb(Bytes& out, std::uint32_t colour) {
  out.insert(out.end(),
             {std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour)});
}

// The palette as PNG stores a frame: the colours its pixels use, in index order, when fewer
// bits a pixel then hold them than hold the whole palette (a text screen's two colours out of
// sixteen), else the whole palette; `place` gives each index's number in it.
struct StoredPalette {
  std::array<std::uint8_t, 256> place{};
  std::vector<std::uint32_t> colours;
  std::uint8_t bitDepth = 8;
  std::uint8_t secondIndex = 0;  // the index in place 1, when two colours are stored
  bool whole = true;             // the whole palette, each index in its own place
};

std::uint8_t BitDepthFor(std::size_t colours) {
  return colours <= 2 ? 1 : colours <= 4 ? 2 : colours <= 16 ? 4 : 8;
}

// Which indices the pixels use. Eight at a time, so that a run of one colour (a screen's
// background) costs a comparison a word.
std::array<bool, 256> UsedIndices(const std::vector<std::uint8_t>& pixels) {
  std::array<bool, 256> used{};
  std::uint64_t last = 0;
  std::size_t i = 0;
  if (!pixels.empty()) used[pixels[0]] = true;
  for (; i + 8 <= pixels.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, &pixels[i], sizeof word);
    if (word == last) continue;
    last = word;
    for (int b = 0; b < 8; ++b) used[std::uint8_t(word >> (8 * b))] = true;
  }
  for (; i < pixels.size(); ++i) used[pixels[i]] = true;
  return used;
}

StoredPalette PaletteOf(const platform::IndexedFrame& frame) {
  StoredPalette stored;
  stored.bitDepth = std::max<std::uint8_t>(BitDepthFor(frame.palette.size()), 4);
  const std::array<bool, 256> used = UsedIndices(frame.pixels);
  const std::size_t usedCount = std::size_t(std::count(used.begin(), used.end(), true));
  if (BitDepthFor(usedCount) < stored.bitDepth) {
    stored.bitDepth = BitDepthFor(usedCount);
    stored.whole = false;
    for (std::size_t i = 0; i < frame.palette.size(); ++i) {
      if (!used[i]) continue;
      stored.place[i] = std::uint8_t(stored.colours.size());
      if (stored.place[i] == 1) stored.secondIndex = std::uint8_t(i);
      stored.colours.push_back(frame.palette[i]);
    }
  } else {
    stored.colours = frame.palette;
    for (std::size_t i = 0; i < stored.place.size(); ++i) stored.place[i] = std::uint8_t(i);
  }
  return stored;
}

// Bit 7 of each byte of `word` that is zero, the first byte's as bit 7 of the result.
std::uint8_t ZeroBytes(std::uint64_t word) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
  const std::uint64_t zero = ~(((word & kLow7) + kLow7) | word | kLow7);
  return std::uint8_t(((zero >> 7) * 0x8040201008040201u) >> 56);
}

// One row's pixels packed `Depth` bits each, leftmost in the high bits, by their place (or as
// they are, `Whole`); at one bit, eight pixels are compared at once with the index in place 1.
template <int Depth, bool Whole = false>
std::uint8_t* PackRow(const std::uint8_t* row, std::size_t width, const StoredPalette& palette,
                      std::uint8_t* out) {
  constexpr std::size_t kPerByte = 8 / Depth;
  std::size_t x = 0;
  if constexpr (Depth == 1) {
    static_assert(std::endian::native == std::endian::little);
    if (palette.colours.size() == 2) {
      const std::uint64_t ones = palette.secondIndex * 0x0101010101010101u;
      for (; x + 8 <= width; x += 8) {
        std::uint64_t word;
        std::memcpy(&word, row + x, sizeof word);
        *out++ = ZeroBytes(word ^ ones);
      }
    }
  }
  for (; x + kPerByte <= width; x += kPerByte) {
    std::uint8_t byte = 0;
    for (std::size_t i = 0; i < kPerByte; ++i)
      byte = std::uint8_t(byte << Depth | (Whole ? row[x + i] : palette.place[row[x + i]]));
    *out++ = byte;
  }
  if (x < width) {
    std::uint8_t byte = 0;
    for (std::size_t i = 0; i < kPerByte; ++i)
      byte = std::uint8_t(byte << Depth | (x + i < width ? palette.place[row[x + i]] : 0));
    *out++ = byte;
  }
  return out;
}

// The indices packed at one, two or four bits where the stored palette has at most 2, 4 or 16
// colours, else a byte each.
Raster IndexedRaster(const platform::IndexedFrame& frame) {
  const StoredPalette palette = PaletteOf(frame);
  Raster raster{frame.width, frame.height, palette.bitDepth, kPaletteColourType, {}, {}};
  for (std::uint32_t colour : palette.colours) PutRgb(raster.palette, colour);
  const std::size_t width = std::size_t(frame.width);
  const std::size_t rowBytes = (width * palette.bitDepth + 7) / 8;
  raster.lines.resize((1 + rowBytes) * std::size_t(frame.height));
  std::uint8_t* out = raster.lines.data();
  for (const std::uint8_t* row = frame.pixels.data();
       row != frame.pixels.data() + frame.pixels.size(); row += width) {
    *out++ = 0;
    switch (palette.bitDepth) {
      case 1:
        out = PackRow<1>(row, width, palette, out);
        break;
      case 2:
        out = PackRow<2>(row, width, palette, out);
        break;
      case 4:
        out = palette.whole ? PackRow<4, true>(row, width, palette, out)
                            : PackRow<4>(row, width, palette, out);
        break;
      default:
        out = std::copy(row, row + width, out);
    }
  }
  return raster;
}

Raster RgbRaster(const platform::Frame& frame) {
  Raster raster{frame.width, frame.height, 8, kRgbColourType, {}, {}};
  raster.lines.reserve((1 + 3 * std::size_t(frame.width)) * std::size_t(frame.height));
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
    if (i % std::size_t(frame.width) == 0) raster.lines.push_back(0);
    PutRgb(raster.lines, frame.pixels[i]);
  }
  return raster;
}

// The whole file; empty when the compressor cannot be had. Built in one buffer of the largest
// size it can take, the rows deflated straight into the IDAT chunk's place.
Bytes Encode(const Raster& raster) {
  const std::unique_ptr<libdeflate_compressor, CompressorFreer> compressor(
      libdeflate_alloc_compressor(kFastestLevel));
  if (!compressor) return {};
  Bytes header;
  PutBigEndian(header, std::uint32_t(raster.width));
  PutBigEndian(header, std::uint32_t(raster.height));
  header.insert(header.end(), {raster.bitDepth, raster.colourType, 0, 0, 0});
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), raster.lines.size());
  constexpr std::size_t kChunkFrame = 12;  // length, type, CRC
  Bytes file;
  file.reserve(kSignature.size() + 4 * kChunkFrame + header.size() + raster.palette.size() + bound);
  file.assign(kSignature.begin(), kSignature.end());
  PutChunk(file, "IHDR", header);
  if (!raster.palette.empty()) PutChunk(file, "PLTE", raster.palette);
  const std::size_t lengthAt = file.size();
  const std::size_t typeAt = PutChunkStart(file, "IDAT", 0);
  const std::size_t dataAt = file.size();
  file.resize(dataAt + bound);
  const std::size_t deflated = libdeflate_zlib_compress(compressor.get(), raster.lines.data(),
                                                        raster.lines.size(), &file[dataAt], bound);
  file.resize(dataAt + deflated);
  StoreBigEndian(&file[lengthAt], std::uint32_t(deflated));
  PutCrc(file, typeAt);
  PutChunk(file, "IEND", {});
  return file;
}

bool HasPixels(int width, int height, std::size_t pixels) {
  return width > 0 && height > 0 && pixels == std::size_t(width) * std::size_t(height);
}

bool WriteFile(const std::filesystem::path& path, const Bytes& png) {
  // The screenshot folder is made when the first picture goes into it.
  std::error_code ignored;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  errno = 0;
  std::FILE* file = png.empty() ? nullptr : std::fopen(path.c_str(), "wb");
  bool written = file != nullptr && std::fwrite(png.data(), 1, png.size(), file) == png.size();
  if (file != nullptr) written = std::fclose(file) == 0 && written;
  if (!written) {
    std::fprintf(stderr, "diskmag: cannot write %s: %s\n", path.string().c_str(),
                 errno != 0 ? std::strerror(errno) : "the picture could not be encoded");
  }
  return written;
}

bool RefuseEmpty(const std::filesystem::path& path) {
  std::fprintf(stderr, "diskmag: no picture to write to %s\n", path.string().c_str());
  return false;
}

}  // namespace

std::vector<std::uint8_t> PngBytes(const platform::IndexedFrame& frame) {
  if (!HasPixels(frame.width, frame.height, frame.pixels.size()) || frame.palette.empty() ||
      frame.palette.size() > 256)
    return {};
  return Encode(IndexedRaster(frame));
}

bool WritePng(const std::filesystem::path& path, const platform::IndexedFrame& frame) {
  const Bytes png = PngBytes(frame);
  if (png.empty()) return RefuseEmpty(path);
  return WriteFile(path, png);
}

bool WritePng(const std::filesystem::path& path, const platform::Frame& frame) {
  if (!HasPixels(frame.width, frame.height, frame.pixels.size())) return RefuseEmpty(path);
  return WriteFile(path, Encode(RgbRaster(frame)));
}

std::filesystem::path NextScreenshotPath(const std::filesystem::path& folder) {
  for (int number = 1;; ++number) {
    char name[32];
    std::snprintf(name, sizeof name, "diskmag-%04d.png", number);
    std::filesystem::path candidate = folder / name;
    std::error_code error;
    if (!std::filesystem::exists(candidate, error) && !error) return candidate;
  }
}

}  // namespace host
