#pragma once
// The format rules of the three picture viewers, applied to a file's bytes by `diskmag check`:
// what the full-screen display (kind p and the menu background), the PCX viewer (kind q) and
// the ILBM viewer (kind l) would refuse with a stop, or show black or in wrong colours.

#include <cstdint>
#include <string>
#include <vector>

namespace app {

using FileBytes = std::vector<std::uint8_t>;

// What the rules look at of a picture file, whatever its size: its first bytes (as many as the
// ILBM viewer's block holds, which covers every header) and its last 769 (a 256-colour PCX's
// palette).
struct PictureSample {
  static constexpr std::size_t kHeadBytes = 65'520;
  static constexpr std::size_t kTailBytes = 769;
  std::size_t sizeBytes = 0;
  FileBytes head;  // min(sizeBytes, kHeadBytes) bytes
  FileBytes tail;  // min(sizeBytes, kTailBytes) bytes
};

// Each returns the problems found, in German, one sentence each; none for a good picture.
std::vector<std::string> FullScreenPictureProblems(const PictureSample& file);
std::vector<std::string> PcxViewerProblems(const PictureSample& file);
std::vector<std::string> IlbmViewerProblems(const PictureSample& file);

// The menu background: a full-screen picture that must also be 640×480 in 16 colours.
std::vector<std::string> MenuPictureProblems(const PictureSample& file);

}  // namespace app
