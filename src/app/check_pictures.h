#pragma once
// The format rules of the three picture viewers, applied to a file's bytes by `diskmag check`:
// what the full-screen display (kind p and the menu background), the PCX viewer (kind q) and
// the ILBM viewer (kind l) would refuse with a stop, or show black or in wrong colours.

#include <cstdint>
#include <string>
#include <vector>

namespace app {

using FileBytes = std::vector<std::uint8_t>;

// Each returns the problems found, in German, one sentence each; none for a good picture.
std::vector<std::string> FullScreenPictureProblems(const FileBytes& file);
std::vector<std::string> PcxViewerProblems(const FileBytes& file);
std::vector<std::string> IlbmViewerProblems(const FileBytes& file);

// The menu background: a full-screen picture that must also be 640×480 in 16 colours.
std::vector<std::string> MenuPictureProblems(const FileBytes& file);

}  // namespace app
