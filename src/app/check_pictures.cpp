#include "app/check_pictures.h"

#include <array>
#include <cstring>

#include "pictures/ilbm_viewer.h"
#include "pictures/pcx_header.h"
#include "platform/runtime/heap.h"

namespace app {
namespace {

using pictures::kIlbmSpareBytes;

constexpr std::size_t kPaletteBytes = 768;
constexpr std::uint32_t kLineBufferLimit = 4096 - 62;  // the full-screen display's line buffer

using pictures::kPcxHeaderBytes;
using pictures::PcxHeader;

std::string Number(std::size_t value) { return std::to_string(value); }

// Offset of `id` at an even offset, as the viewer scans; npos when absent.
std::size_t FindChunk(const FileBytes& file, const char* id) {
  for (std::size_t at = 0; at + 4 <= file.size(); at += 2) {
    if (std::memcmp(file.data() + at, id, 4) == 0) return at;
  }
  return std::string::npos;
}

std::uint16_t WordBig(const FileBytes& file, std::size_t at) {
  return std::uint16_t((file[at] << 8) | file[at + 1]);
}

// Walks the ByteRun1 rows of the body as the viewer decodes them (200 rows of 8 plane rows of
// 40 bytes); false when the data end first.
bool BodyHoldsAllRows(const FileBytes& file, std::size_t at) {
  for (int planeRow = 0; planeRow < 200 * 8; ++planeRow) {
    for (int filled = 0; filled < 40;) {
      if (at >= file.size()) return false;
      const auto code = std::int8_t(file[at++]);
      if (code >= 0) {
        at += std::size_t(code) + 1;
        filled += code + 1;
      } else if (code != -128) {
        at += 1;
        filled += 1 - code;
      }
      if (at > file.size()) return false;
    }
  }
  return true;
}

}  // namespace

std::vector<std::string> FullScreenPictureProblems(const PictureSample& file) {
  if (file.head.size() < kPcxHeaderBytes) {
    return {"shorter than a PCX header of 128 bytes (run-time error 100)"};
  }
  const PcxHeader pcx = pictures::ReadPcxHeader(file.head.data());
  std::vector<std::string> problems;
  const std::uint32_t lineBytes = std::uint32_t(pcx.nPlanes) * pcx.bytesPerLine;
  if (lineBytes == 0 || lineBytes > kLineBufferLimit || pcx.bytesPerLine >= 0x8000) {
    problems.push_back("rows of " + Number(lineBytes) +
                       " bytes do not fit the picture display's row buffer (\"Fehler in "
                       "Datei\")");
  }
  const bool is256Colour = pcx.nPlanes == 1 && pcx.version == 5 && pcx.bitsPerPixel == 8;
  if (is256Colour) {
    if (file.tail.size() < kPaletteBytes + 1) {
      problems.push_back(
          "256-colour picture without room for the palette at its end (run-time error)");
    } else if (file.tail.front() != 0x0C) {
      problems.push_back(
          "256-colour picture without a palette (0Ch and 768 bytes) at its end: wrong colours");
    }
  }
  return problems;
}

std::vector<std::string> MenuPictureProblems(const PictureSample& file) {
  std::vector<std::string> problems = FullScreenPictureProblems(file);
  if (file.head.size() < kPcxHeaderBytes) return problems;
  const PcxHeader pcx = pictures::ReadPcxHeader(file.head.data());
  if (pcx.Width() != 640 || pcx.Height() != 480 || pcx.nPlanes != 4 || pcx.bitsPerPixel != 1 ||
      pcx.version != 5) {
    problems.push_back(
        "not a version 5 PCX of 640 x 480 pixels in 16 colours (4 planes): "
        "the menu would look wrong");
  }
  return problems;
}

std::vector<std::string> PcxViewerProblems(const PictureSample& file) {
  if (file.head.size() < kPcxHeaderBytes) {
    return {"shorter than a PCX header of 128 bytes (\"Fehler beim Lesen\")"};
  }
  const PcxHeader pcx = pictures::ReadPcxHeader(file.head.data());
  const bool is256Colour = pcx.bitsPerPixel == 8 && pcx.nPlanes == 1;
  const bool is16Colour = pcx.bitsPerPixel == 1 && pcx.nPlanes == 4;
  if (!is256Colour && !is16Colour) {
    return {"PCX of " + Number(pcx.bitsPerPixel) + " bits a pixel and " + Number(pcx.nPlanes) +
            " planes: the picture viewer shows 8 bits in 1 plane or 1 bit in 4 planes only"};
  }
  if (is256Colour && file.sizeBytes < kPcxHeaderBytes + kPaletteBytes) {
    return {"256-colour picture without room for the palette at its end (run-time error)"};
  }
  return {};
}

// The chunks are looked for in the part of the file that the viewer's block holds.
std::vector<std::string> IlbmViewerProblems(const PictureSample& sample) {
  const FileBytes& file = sample.head;
  std::vector<std::string> problems;
  if (sample.sizeBytes + kIlbmSpareBytes > platform::kMaxBlockBytes) {
    problems.push_back(Number(sample.sizeBytes) + " bytes: the ILBM viewer holds at most " +
                       Number(platform::kMaxBlockBytes - kIlbmSpareBytes) + " bytes");
  }
  bool allFound = true;
  for (const char* id : {"FORM", "ILBM", "BMHD", "CMAP", "BODY"}) {
    if (FindChunk(file, id) == std::string::npos) {
      problems.push_back(std::string("no ") + id +
                         " at an even offset: the picture would stay black");
      allFound = false;
    }
  }
  if (!allFound) return problems;
  const std::size_t bmhd = FindChunk(file, "BMHD") + 8;
  if (bmhd + 11 > file.size() || WordBig(file, bmhd) != 320 || WordBig(file, bmhd + 2) != 200 ||
      file[bmhd + 8] != 8 || file[bmhd + 9] != 0 || file[bmhd + 10] != 1) {
    problems.push_back(
        "not a picture of 320 x 200 pixels in 8 planes, without mask, ByteRun1-"
        "packed: it would show distorted");
  }
  if (FindChunk(file, "CMAP") + 8 + kPaletteBytes > file.size()) {
    problems.push_back("CMAP of fewer than 256 colours at the end of the file: wrong colours");
  }
  if (!BodyHoldsAllRows(file, FindChunk(file, "BODY") + 8)) {
    problems.push_back("the picture data (BODY) end before row 200");
  }
  return problems;
}

}  // namespace app
