#pragma once
// What a picture reader's probe is given and answers: the part of a file that every rule looks
// at, and the picture as the reader's viewer would take it (its size and colours from the header,
// and what the viewer would refuse with a stop, show black or in wrong colours). `diskmag check`,
// `convert` and `export` ask the probes instead of reading the formats themselves.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pictures {

using FileBytes = std::vector<std::uint8_t>;

// A picture file whatever its size: its first bytes (as many as the ILBM viewer's block holds,
// which covers every header) and its last 769 (a 256-colour PCX's palette).
struct PictureSample {
  static constexpr std::size_t kHeadBytes = 65'520;
  static constexpr std::size_t kTailBytes = 769;
  std::size_t sizeBytes = 0;
  FileBytes head;  // min(sizeBytes, kHeadBytes) bytes
  FileBytes tail;  // min(sizeBytes, kTailBytes) bytes
};

struct PictureProbe {
  bool readable = false;  // the header is there: the fields below mean something
  std::uint32_t width = 0, height = 0;
  std::uint32_t colours = 0;
  std::vector<std::string> problems;  // one English sentence each; none for a good picture
};

// A probe of one viewer.
using ProbeFunction = PictureProbe (*)(const PictureSample& file);

}  // namespace pictures
