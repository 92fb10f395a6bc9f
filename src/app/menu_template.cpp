#include "app/menu_template.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "demo_disk/canvas.h"
#include "demo_disk/demo_disk.h"
#include "host/common/exit_status.h"
#include "host/common/png_writer.h"
#include "platform/runtime/cp437.h"
#include "shell/menu_layout.h"

namespace app {
namespace {

using demo_disk::DrawText;
using demo_disk::FillRect;

constexpr int kWidth = 640, kHeight = 480;
// The display shows picture line n on screen row n + 2: the template is drawn in screen rows
// and so is a picture painted on it.
enum TemplateColour : std::uint8_t {
  Black,
  Heading,
  Free,
  Grey = 7,
  Outline = 8,
  Bar = 11,
  Title = 12,
  Text = 14,
  White = 15
};

int Fail(const std::string& message) {
  std::fprintf(stderr, "diskmag convert: %s\n", message.c_str());
  return Code(host::ExitStatus::CommandFailed);
}

void Frame(authoring::IndexedImage& image, const shell::Rectangle& r, std::uint8_t colour) {
  FillRect(image, r.x1, r.y1, r.x2, r.y1, colour);
  FillRect(image, r.x1, r.y2, r.x2, r.y2, colour);
  FillRect(image, r.x1, r.y1, r.x1, r.y2, colour);
  FillRect(image, r.x2, r.y1, r.x2, r.y2, colour);
}

void Label(authoring::IndexedImage& image, int x, int y, const char* utf8, std::uint8_t colour) {
  DrawText(image, x, y, platform::Cp437(utf8), colour);
}

authoring::IndexedImage Layout() {
  std::vector<authoring::Rgb> palette(16);
  palette[Black] = {0, 0, 0};
  palette[Heading] = {24, 40, 140};
  palette[Free] = {40, 60, 70};
  palette[Grey] = {176, 176, 184};
  palette[Outline] = {255, 64, 64};
  palette[Bar] = {255, 214, 72};
  palette[Title] = {150, 16, 24};
  palette[Text] = {255, 255, 255};
  palette[White] = {255, 255, 255};
  authoring::IndexedImage image = demo_disk::BlankPicture(kWidth, kHeight, palette);
  FillRect(image, 0, 2, kWidth - 1, demo_disk::kMenuArtHeight - 1, Free);
  Label(image, 16, 40, "your picture: 640 x 178 (convert --menu fills it)", Text);
  Label(image, 16, 60, "rows 0 and 1 stay black: picture line n shows on row n + 2", Text);
  Label(image, 16, 80, "slots 0 1 7 8 11 12 13 14 belong to the menu, 2 3 4 5 6 9 10 15 are free",
        Text);
  for (const shell::ButtonPlace& button : shell::kButtons) {
    Frame(image, button.outline, Outline);
    // A narrow button gets the last word of its name.
    const std::string name = button.name;
    const bool fits = int(8 * name.size()) + 6 <= button.outline.x2 - button.outline.x1;
    const std::string label = fits ? name : name.substr(name.rfind(' ') + 1);
    Label(image, button.outline.x1 + 3, button.outline.y1 + 3, label.c_str(), Text);
  }
  const shell::Rectangle& list = shell::kListArea;
  FillRect(image, list.x1, list.y1, list.x2, list.y2, Grey);
  const int barTop = shell::kHighlightFirstY + shell::kRowHeight;
  FillRect(image, shell::kHighlightLeft, barTop, shell::kHighlightRight,
           barTop + shell::kHighlightLines - 1, Bar);
  Label(image, 260, shell::kListFirstRowY - 4, "a heading (slot 1)", Heading);
  Label(image, 228, shell::kListFirstRowY + shell::kRowHeight - 4,
        "a title under the bar (slot 0 on 11)", Black);
  Label(image, 236, shell::kListFirstRowY + 2 * shell::kRowHeight - 4, "a title (slot 12 on 7)",
        Title);
  Label(image, 172, 440, "list area (3,210)-(636,476) in slot 7", Heading);
  return image;
}

}  // namespace

int WriteMenuTemplate(const std::filesystem::path& output, bool force) {
  const authoring::IndexedImage image = Layout();
  platform::IndexedFrame frame{image.width, image.height, image.pixels, {}};
  for (const authoring::Rgb& c : image.palette)
    frame.palette.push_back((std::uint32_t(c.red) << 16) | (std::uint32_t(c.green) << 8) | c.blue);
  const std::filesystem::path folder =
      output.has_parent_path() ? output.parent_path() : std::filesystem::path(".");
  const std::filesystem::path beside =
      folder / ("." + output.filename().string() + ".diskmag-" + std::to_string(::getpid()));
  if (!host::WritePng(beside, frame)) return Fail("cannot write " + output.string());
  // A new name is taken by a link (which fails on a name in the way), a forced one by a rename.
  const int result =
      force ? std::rename(beside.c_str(), output.c_str()) : ::link(beside.c_str(), output.c_str());
  const int failure = result == 0 ? 0 : errno;
  ::unlink(beside.c_str());
  if (failure == EEXIST) return Fail(output.string() + " is in the way; --force replaces it");
  if (failure != 0) return Fail("cannot write " + output.string() + ": " + std::strerror(failure));
  std::printf("%s: the menu's layout, 640 x 480 pixels\n", output.string().c_str());
  return Code(host::ExitStatus::Success);
}

}  // namespace app
