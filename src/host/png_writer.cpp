// PNG screenshots of palette indices: the frame's indices packed four bits a pixel when the
// palette has at most 16 colours (every 16-colour screen), else eight; rows without filters,
// deflated in one piece by libdeflate at its fastest level (half the instructions of zlib's
// fastest level and smaller output); the chunks are written here.

#include "host/png_writer.h"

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

int BitDepth(const platform::IndexedFrame& frame) { return frame.palette.size() <= 16 ? 4 : 8; }

// Each row behind its filter byte (none), the indices packed at `bitDepth` bits, leftmost pixel
// in the high bits.
Bytes Scanlines(const platform::IndexedFrame& frame, int bitDepth) {
  const std::size_t width = std::size_t(frame.width);
  const std::size_t rowBytes = bitDepth == 8 ? width : (width + 1) / 2;
  Bytes lines((1 + rowBytes) * std::size_t(frame.height));
  std::uint8_t* out = lines.data();
  for (const std::uint8_t* row = frame.pixels.data();
       row != frame.pixels.data() + frame.pixels.size(); row += width) {
    *out++ = 0;
    if (bitDepth == 8) {
      out = std::copy(row, row + width, out);
      continue;
    }
    for (std::size_t x = 0; x + 1 < width; x += 2) *out++ = std::uint8_t(row[x] << 4 | row[x + 1]);
    if (width % 2) *out++ = std::uint8_t(row[width - 1] << 4);
  }
  return lines;
}

// The whole file; empty when the compressor cannot be had.
Bytes Encode(const platform::IndexedFrame& frame) {
  const std::unique_ptr<libdeflate_compressor, CompressorFreer> compressor(
      libdeflate_alloc_compressor(kFastestLevel));
  if (!compressor) return {};
  const int bitDepth = BitDepth(frame);
  const Bytes lines = Scanlines(frame, bitDepth);
  Bytes deflated(libdeflate_zlib_compress_bound(compressor.get(), lines.size()));
  deflated.resize(libdeflate_zlib_compress(compressor.get(), lines.data(), lines.size(),
                                           deflated.data(), deflated.size()));
  Bytes header;
  PutBigEndian(header, std::uint32_t(frame.width));
  PutBigEndian(header, std::uint32_t(frame.height));
  header.insert(header.end(), {std::uint8_t(bitDepth), 3 /* palette */, 0, 0, 0});
  Bytes palette;
  for (std::uint32_t colour : frame.palette) {
    palette.insert(palette.end(),
                   {std::uint8_t(colour >> 16), std::uint8_t(colour >> 8), std::uint8_t(colour)});
  }
  Bytes file(kSignature.begin(), kSignature.end());
  PutChunk(file, "IHDR", header);
  PutChunk(file, "PLTE", palette);
  PutChunk(file, "IDAT", deflated);
  PutChunk(file, "IEND", {});
  return file;
}

bool Writable(const platform::IndexedFrame& frame) {
  if (frame.width <= 0 || frame.height <= 0 || frame.palette.empty() ||
      frame.palette.size() > 256 ||
      frame.pixels.size() != std::size_t(frame.width) * std::size_t(frame.height)) {
    return false;
  }
  return true;
}

}  // namespace

bool WritePng(const std::filesystem::path& path, const platform::IndexedFrame& frame) {
  if (!Writable(frame)) {
    std::fprintf(stderr, "diskmag: no picture to write to %s\n", path.string().c_str());
    return false;
  }
  const Bytes png = Encode(frame);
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
