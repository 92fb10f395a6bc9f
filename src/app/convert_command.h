#pragma once
// `diskmag convert IN.png OUT.pcx|OUT.lbm [--colours 16|256] [--dither]`: a PNG picture made
// into a picture the viewers show. OUT's extension picks the format: .pcx a version-5 PCX (16
// colours in four planes, or 256 colours in one plane with the palette after 0Ch), .lbm or .iff
// a 320×200 8-plane ByteRun1 IFF ILBM with a 256-entry CMAP. Exit status 0, or 1 with a message.

#include <filesystem>

namespace app {

int RunConvertCommand(const std::filesystem::path& input, const std::filesystem::path& output,
                      int colours, bool dither);

}  // namespace app
