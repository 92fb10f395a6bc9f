/*
 * Encodes an indexed picture as a complete PCX or ILBM file in memory. The 16-colour PCX and the
 * ILBM split each row into bit planes with PlaneRow, while the 256-colour PCX packs the index
 * bytes directly. Every plane or line is compressed on its own and appended to the output. PCX
 * words are little-endian and ILBM's are big-endian, hence the two sets of helpers.
 */
#include "authoring/picture_writers.h"

#include <algorithm>
#include <stdexcept>

namespace authoring {
namespace {

// Overwrites bytes in place, so `out` must already reach past `at` + 1.
void PutWordLittle(Bytes& out, std::size_t at, std::uint16_t value) {
  out[at] = std::uint8_t(value);
  out[at + 1] = std::uint8_t(value >> 8);
}

void AppendWordBig(Bytes& out, std::uint16_t value) {
  out.push_back(std::uint8_t(value >> 8));
  out.push_back(std::uint8_t(value));
}

void AppendLongBig(Bytes& out, std::uint32_t value) {
  AppendWordBig(out, std::uint16_t(value >> 16));
  AppendWordBig(out, std::uint16_t(value));
}

Bytes PcxHeader(const IndexedImage& image, std::uint8_t bitsPerPixel, std::uint8_t planes,
                std::uint16_t bytesPerLine) {
  Bytes header(128, 0);
  header[0] = 0x0A;  // manufacturer
  header[1] = 5;     // version
  header[2] = 1;     // run-length encoding
  header[3] = bitsPerPixel;
  // PCX stores the last column and row, not the size: a width of 320 gives 319. The first column
  // and row stay 0.
  PutWordLittle(header, 8, std::uint16_t(image.width - 1));
  PutWordLittle(header, 10, std::uint16_t(image.height - 1));
  PutWordLittle(header, 12, std::uint16_t(image.width));
  PutWordLittle(header, 14, std::uint16_t(image.height));
  header[65] = planes;
  PutWordLittle(header, 66, bytesPerLine);
  PutWordLittle(header, 68, 1);  // colour palette
  return header;
}

// One bit plane of an indexed row, eight pixels a byte, leftmost in bit 7.
void PlaneRow(const IndexedImage& image, int y, int plane, std::uint8_t* out, std::size_t bytes) {
  // Bits are only ever set below, so the previous plane in the reused buffer and the padding must
  // be cleared first.
  std::fill_n(out, bytes, 0);
  for (int x = 0; x < image.width; ++x) {
    if (image.at(x, y) & (1 << plane)) out[x / 8] |= std::uint8_t(0x80 >> (x % 8));
  }
}

// The stored length leaves out the pad byte that keeps the next chunk on an even offset.
void AppendChunk(Bytes& out, const char* id, const Bytes& data) {
  out.insert(out.end(), id, id + 4);
  AppendLongBig(out, std::uint32_t(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2) out.push_back(0);
}

}  // namespace

// The two top bits mark a count, leaving six for the run, hence 63. A single byte of C0h or more
// would be taken for a count, so it gets a count of 1: 5, 5, 5, C5h becomes C3h 05h C1h C5h.
void AppendPcxRuns(Bytes& out, const std::uint8_t* line, std::size_t length) {
  for (std::size_t i = 0; i < length;) {
    std::size_t run = 1;
    while (i + run < length && line[i + run] == line[i] && run < 63) ++run;
    if (run > 1 || line[i] >= 0xC0) out.push_back(std::uint8_t(0xC0 | run));
    out.push_back(line[i]);
    i += run;
  }
}

// Runs of 3 to 128 become 257 − run and the byte; the rest is copied after a byte holding its
// count less 1. So 7, 7, 7, 7, 1, 2, 2 becomes FDh 07h, then 02h 01h 02h 02h. The pair stays among
// the literals.
void AppendByteRun1(Bytes& out, const std::uint8_t* row, std::size_t length) {
  std::size_t i = 0;
  while (i < length) {
    std::size_t run = 1;
    while (i + run < length && row[i + run] == row[i] && run < 128) ++run;
    if (run >= 3) {
      out.push_back(std::uint8_t(257 - run));
      out.push_back(row[i]);
      i += run;
      continue;
    }
    std::size_t start = i;
    // Stops where three equal bytes begin, leaving them to the outer loop. At least one byte is
    // taken, because a run of three at `start` was handled above; the count below therefore cannot
    // go under 0.
    while (i < length && i - start < 128) {
      std::size_t ahead = 1;
      while (i + ahead < length && row[i + ahead] == row[i] && ahead < 3) ++ahead;
      if (ahead >= 3) break;
      ++i;
    }
    out.push_back(std::uint8_t(i - start - 1));
    out.insert(out.end(), row + start, row + i);
  }
}

Bytes EncodePcx16(const IndexedImage& image) {
  // A width of 321 gives 21 × 2 = 42 bytes, one more than its pixels need.
  auto bytesPerLine = std::uint16_t(((image.width + 15) / 16) * 2);  // even, as PCX asks
  Bytes out = PcxHeader(image, 1, 4, bytesPerLine);
  for (std::size_t i = 0; i < 16 && i < image.palette.size(); ++i) {
    out[16 + 3 * i] = image.palette[i].red;
    out[17 + 3 * i] = image.palette[i].green;
    out[18 + 3 * i] = image.palette[i].blue;
  }
  Bytes plane(bytesPerLine);
  for (int y = 0; y < image.height; ++y) {
    // The four planes of a row follow one another before the next row starts.
    for (int p = 0; p < 4; ++p) {
      PlaneRow(image, y, p, plane.data(), plane.size());
      AppendPcxRuns(out, plane.data(), plane.size());
    }
  }
  return out;
}

Bytes EncodePcx256(const IndexedImage& image) {
  auto bytesPerLine = std::uint16_t((image.width + 1) / 2 * 2);
  Bytes out = PcxHeader(image, 8, 1, bytesPerLine);
  // Zeroed once: the copy below writes only `width` bytes, so the pad byte of an odd width stays
  // 0.
  Bytes line(bytesPerLine, 0);
  for (int y = 0; y < image.height; ++y) {
    std::copy_n(image.pixels.begin() + std::size_t(y) * image.width, image.width, line.begin());
    AppendPcxRuns(out, line.data(), line.size());
  }
  // Marks the palette, which a reader finds by counting 769 bytes back from the end of the file.
  out.push_back(0x0C);
  for (std::size_t i = 0; i < 256; ++i) {
    Rgb colour = i < image.palette.size() ? image.palette[i] : Rgb{};
    out.insert(out.end(), {colour.red, colour.green, colour.blue});
  }
  return out;
}

Bytes EncodeIlbm(const IndexedImage& image) {
  if (image.width != 320 || image.height != 200) {
    throw std::invalid_argument("an ILBM picture for the viewer must be 320x200");
  }
  // The FORM length covers this type name and all chunks with their padding, so they are gathered
  // here and the outer header is written last.
  Bytes form = {'I', 'L', 'B', 'M'};
  Bytes bmhd;
  AppendWordBig(bmhd, 320);
  AppendWordBig(bmhd, 200);
  AppendLongBig(bmhd, 0);            // x, y
  bmhd.insert(bmhd.end(), {8, 0, 1, 0});  // planes, no mask, ByteRun1, pad
  AppendWordBig(bmhd, 0);            // transparent colour
  bmhd.insert(bmhd.end(), {10, 11});  // aspect
  AppendWordBig(bmhd, 320);
  AppendWordBig(bmhd, 200);
  AppendChunk(form, "BMHD", bmhd);
  Bytes cmap;
  for (std::size_t i = 0; i < 256; ++i) {
    Rgb colour = i < image.palette.size() ? image.palette[i] : Rgb{};
    cmap.insert(cmap.end(), {colour.red, colour.green, colour.blue});
  }
  AppendChunk(form, "CMAP", cmap);
  Bytes body;
  // 320 pixels at eight a byte; ILBM rows need an even byte count, which 40 already is.
  std::uint8_t plane[40];
  for (int y = 0; y < 200; ++y) {
    for (int p = 0; p < 8; ++p) {
      PlaneRow(image, y, p, plane, sizeof plane);
      AppendByteRun1(body, plane, sizeof plane);
    }
  }
  AppendChunk(form, "BODY", body);
  Bytes out = {'F', 'O', 'R', 'M'};
  AppendLongBig(out, std::uint32_t(form.size()));
  out.insert(out.end(), form.begin(), form.end());
  return out;
}

}  // namespace authoring
