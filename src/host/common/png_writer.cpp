// PNG screenshots: palette indices packed four bits a pixel when the palette has at most 16
// colours (every 16-colour screen), else eight, or 8-bit RGB for a frame of colours (the window's
// scaled screenshot); rows without filters, deflated in one piece by libdeflate at its fastest
// level (half the instructions of zlib's fastest level and smaller output); the chunks are
// written here.

#include "host/common/png_writer.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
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

void PutBigEndian(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
}

// Length, type, data and the CRC of type and data.
void PutChunk(Bytes& out, std::string_view type, const Bytes& data) {
  PutBigEndian(out, std::uint32_t(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  PutBigEndian(out, std::uint32_t(libdeflate_crc32(0, &out[typeAt], out.size() - typeAt)));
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

// The indices packed at four bits where the palette has at most 16 colours, leftmost pixel in
// the high bits, else a byte each.
Raster IndexedRaster(const platform::IndexedFrame& frame) {
  Raster raster{frame.width,        frame.height, std::uint8_t(frame.palette.size() <= 16 ? 4 : 8),
                kPaletteColourType, {},           {}};
  for (std::uint32_t colour : frame.palette) PutRgb(raster.palette, colour);
  const std::size_t width = std::size_t(frame.width);
  const std::size_t rowBytes = raster.bitDepth == 8 ? width : (width + 1) / 2;
  raster.lines.resize((1 + rowBytes) * std::size_t(frame.height));
  std::uint8_t* out = raster.lines.data();
  for (const std::uint8_t* row = frame.pixels.data();
       row != frame.pixels.data() + frame.pixels.size(); row += width) {
    *out++ = 0;
    if (raster.bitDepth == 8) {
      out = std::copy(row, row + width, out);
      continue;
    }
    for (std::size_t x = 0; x + 1 < width; x += 2) *out++ = std::uint8_t(row[x] << 4 | row[x + 1]);
    if (width % 2) *out++ = std::uint8_t(row[width - 1] << 4);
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

// The whole file; empty when the compressor cannot be had.
Bytes Encode(const Raster& raster) {
  const std::unique_ptr<libdeflate_compressor, CompressorFreer> compressor(
      libdeflate_alloc_compressor(kFastestLevel));
  if (!compressor) return {};
  Bytes deflated(libdeflate_zlib_compress_bound(compressor.get(), raster.lines.size()));
  deflated.resize(libdeflate_zlib_compress(compressor.get(), raster.lines.data(),
                                           raster.lines.size(), deflated.data(), deflated.size()));
  Bytes header;
  PutBigEndian(header, std::uint32_t(raster.width));
  PutBigEndian(header, std::uint32_t(raster.height));
  header.insert(header.end(), {raster.bitDepth, raster.colourType, 0, 0, 0});
  Bytes file(kSignature.begin(), kSignature.end());
  PutChunk(file, "IHDR", header);
  if (!raster.palette.empty()) PutChunk(file, "PLTE", raster.palette);
  PutChunk(file, "IDAT", deflated);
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
