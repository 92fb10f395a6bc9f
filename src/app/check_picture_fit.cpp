#include "app/check_picture_fit.h"

#include "pictures/pcx_header.h"

namespace app {
namespace {

// Pictures smaller than 7/8 of the screen on a side look lost in its corner.
constexpr int kSmallNumerator = 7, kSmallDenominator = 8;

struct Screen {
  int width, rows;
  int lines;  // the picture lines that reach visible rows
  int colours;
};

std::string Size(int width, int height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

std::string FitCommand(char kind, int colours, const std::string& name) {
  return "; make one that fits with: diskmag convert --for " + std::string(1, kind) +
         " --colours " + std::to_string(colours) + " IN.png " + name + " (" +
         (colours == 16 ? "640 x 480" : "320 x 200") + ", centred with black borders)";
}

}  // namespace

std::vector<std::string> PictureFitProblems(char kind, const pictures::PictureSample& file,
                                            const std::string& name) {
  if (file.head.size() < pictures::kPcxHeaderBytes) return {};  // told already
  const pictures::PcxHeader pcx = pictures::ReadPcxHeader(file.head.data());
  const bool sixteen = pictures::IsViewer16Colour(pcx);
  const bool twoFiftySix = pictures::IsViewer256Colour(pcx);
  const bool two = pcx.nPlanes == 1 && pcx.bitsPerPixel == 1;
  Screen screen{};
  if (kind == 'p') {
    if (!sixteen && !twoFiftySix && !two) {
      return {"a picture of " + std::to_string(pcx.bitsPerPixel) + " bits in " +
              std::to_string(pcx.nPlanes) +
              " planes: the full-screen display shows 16 colours in 4 planes, 256 in 1 plane or 2 "
              "colours, so the reader sees a scramble" +
              FitCommand(kind, 16, name)};
    }
    const pictures::FullScreenMode mode = pictures::FullScreenModeOf(pcx);
    screen = {mode.width, mode.rows, mode.rows - mode.firstRow, twoFiftySix ? 256 : two ? 2 : 16};
  } else {
    if (!sixteen && !twoFiftySix) return {};  // refused, told already
    screen = twoFiftySix ? Screen{320, 200, 200, 256} : Screen{640, 480, 480, 16};
  }
  const int width = pcx.Width(), height = pcx.Height();
  const int fitColours = screen.colours == 256 ? 256 : 16;
  const std::string what = "a " + Size(width, height) + " picture in " +
                           std::to_string(screen.colours) + " colours is shown on a " +
                           Size(screen.width, screen.rows) + " screen";
  // The display's first rows stay black by design (a full-size picture loses its last lines).
  if (width > screen.width || height > screen.rows) {
    return {what + ": the reader sees only its top-left " +
            Size(std::min(width, screen.width), std::min(height, screen.lines)) + " pixels" +
            FitCommand(kind, fitColours, name)};
  }
  if (width * kSmallDenominator < screen.width * kSmallNumerator ||
      height * kSmallDenominator < screen.rows * kSmallNumerator) {
    return {what + ": it sits small in the top-left corner and the rest stays black" +
            FitCommand(kind, fitColours, name)};
  }
  return {};
}

}  // namespace app
