/*
 * Judges from the first and last bytes of a file whether the two PCX displays can show it, and
 * collects a message for each obstacle it finds. Each probe rests on HeaderProbe, which decodes
 * the header into size and colours, or leaves the probe unreadable when the head is too short, and
 * then the caller returns at once. The menu background's probe runs the full-screen one first and
 * adds its stricter demand, so its list can hold messages of both. A problem found later leaves
 * the probe readable, with its size and colours.
 */
#include "pictures/pcx_probe.h"

#include "pictures/pcx_header.h"

namespace pictures {
namespace {

std::string Number(std::size_t value) { return std::to_string(value); }

const char* const kNoRoomForPalette =
    "256-colour picture without room for the palette at its end (run-time error)";

// The header's size and colours, or an unreadable probe with `tooShort` when the file holds no
// header.
PictureProbe HeaderProbe(const PictureSample& file, const char* tooShort, PcxHeader& header) {
  PictureProbe probe;
  if (file.head.size() < kPcxHeaderBytes) {
    probe.problems.push_back(tooShort);
    return probe;
  }
  header = ReadPcxHeader(file.head.data());
  probe.readable = true;
  probe.width = header.Width();
  probe.height = header.Height();
  const unsigned bits = unsigned(header.bitsPerPixel) * header.nPlanes;
  // 4 planes of 1 bit give 1 << 4 = 16 colours. The product can reach 255 × 255, and a shift by 32
  // or more is undefined, so such headers report 0.
  probe.colours = bits < 32 ? 1u << bits : 0;
  return probe;
}

}  // namespace

PictureProbe ProbeFullScreenPcx(const PictureSample& file) {
  PcxHeader pcx;
  PictureProbe probe =
      HeaderProbe(file, "shorter than a PCX header of 128 bytes (run-time error 100)", pcx);
  if (!probe.readable) return probe;
  if (!FullScreenLineFits(pcx)) {
    probe.problems.push_back("rows of " + Number(std::uint32_t(pcx.nPlanes) * pcx.bytesPerLine) +
                             " bytes do not fit the picture display's row buffer (\"Fehler in "
                             "Datei\")");
  }
  if (IsFullScreen256Colour(pcx)) {
    // Marker and palette make 769 bytes; front() is the marker only if the tail holds just those.
    if (file.tail.size() < kPcxPaletteBytes + 1) {
      probe.problems.push_back(kNoRoomForPalette);
    } else if (file.tail.front() != kPcxPaletteMarker) {
      probe.problems.push_back(
          "256-colour picture without a palette (0Ch and 768 bytes) at its end: wrong colours");
    }
  }
  return probe;
}

PictureProbe ProbeMenuBackground(const PictureSample& file) {
  PictureProbe probe = ProbeFullScreenPcx(file);
  if (!probe.readable) return probe;
  const PcxHeader pcx = ReadPcxHeader(file.head.data());
  if (pcx.Width() != 640 || pcx.Height() != 480 || pcx.nPlanes != 4 || pcx.bitsPerPixel != 1 ||
      pcx.version != 5) {
    probe.problems.push_back(
        "not a version 5 PCX of 640 x 480 pixels in 16 colours (4 planes): "
        "the menu would look wrong");
  }
  return probe;
}

PictureProbe ProbePcxViewer(const PictureSample& file) {
  PcxHeader pcx;
  PictureProbe probe =
      HeaderProbe(file, "shorter than a PCX header of 128 bytes (\"Fehler beim Lesen\")", pcx);
  if (!probe.readable) return probe;
  if (!IsViewer256Colour(pcx) && !IsViewer16Colour(pcx)) {
    probe.problems.push_back("PCX of " + Number(pcx.bitsPerPixel) + " bits a pixel and " +
                             Number(pcx.nPlanes) +
                             " planes: the picture viewer shows 8 bits in 1 plane or 1 bit in 4 "
                             "planes only");
  } else if (IsViewer256Colour(pcx) && file.sizeBytes < kPcxHeaderBytes + kPcxPaletteBytes) {
    // The viewer loads its palette without looking for a marker, so only the size counts: at least
    // 128 + 768 = 896 bytes.
    probe.problems.push_back(kNoRoomForPalette);
  }
  return probe;
}

}  // namespace pictures
