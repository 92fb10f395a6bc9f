// "bestmenu.pcx", the menu background. Above y 180 the magazine's title art: a night sky over a
// glowing horizon and a perspective grid, the floppy disk logo, the name in big gradient letters
// and the strapline. Below it the panel with the six button faces, each bevelled with exactly
// the lines the shell's release look draws, so pressing and releasing a button only swaps the
// colours of its edges. The list area itself is painted by the shell.
//
// The palette serves the shell: 7 is the list's grey, 12 the titles, 1 the headings. The
// highlight bar is drawn by exclusive-or in the colour of the last title, 12 (or 1): over the
// grey it shows 11 (or 6), both gold; over titles 0 (or 13), both dark.
//
// The display puts the picture's first line on screen row 2, so the art is drawn in screen
// coordinates and moved up two lines at the end.

#include <cmath>

#include "authoring/picture_writers.h"
#include "authoring/quantize.h"
#include "demo_disk/canvas.h"
#include "demo_disk/demo_disk.h"
#include "platform/runtime/cp437.h"

namespace demo_disk {
namespace {

enum Colour : std::uint8_t {
  Black = 0,
  DarkBlue = 1,
  Green = 2,
  SkyBlue = 3,
  Orange = 4,
  Purple = 5,
  Gold2 = 6,
  Grey = 7,
  DarkGrey = 8,
  Blue = 9,
  Magenta = 10,
  Gold = 11,
  DarkRed = 12,
  Navy = 13,
  White = 14,
  Cream = 15,
};

const std::vector<Rgb> kPalette = {
    {0, 0, 0},      {24, 40, 140},  {40, 150, 80},   {90, 170, 235},
    {235, 120, 30}, {110, 44, 150}, {252, 190, 48},  {176, 176, 184},
    {72, 76, 92},   {52, 84, 190},  {210, 64, 150},  {255, 214, 72},
    {150, 16, 24},  {14, 14, 52},   {255, 255, 255}, {255, 246, 196},
};

constexpr int kScreenWidth = 640, kScreenHeight = 480;
constexpr int kDisplayOffsetRows = 2;
constexpr int kHorizonY = 154, kPanelTop = kMenuArtHeight;

struct Button {
  int x1, y1, x2, y2;   // the shell's outline rectangle
  const char* caption;  // UTF-8
};

// Outline rectangles of the exit, scroll up, scroll down, music off, music 1 and music 2 buttons.
const Button kButtons[] = {
    {3, 184, 64, 206, "Ende"},
    {69, 184, 275, 206, "▲ Liste hoch ▲"},
    {278, 184, 483, 206, "▼ Liste runter ▼"},
    {488, 184, 582, 206, "Musik aus"},
    {587, 184, 609, 206, "1"},
    {614, 184, 635, 206, "2"},
};

void Line(IndexedImage& image, int x1, int y1, int x2, int y2, std::uint8_t colour) {
  FillRect(image, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2), colour);
}

// The same lines, in the same order, as the shell's release look.
void ReleasedBevel(IndexedImage& image, const Button& b, std::uint8_t light) {
  Line(image, b.x1, b.y1, b.x2, b.y1, light);
  Line(image, b.x1 - 1, b.y1 - 1, b.x2 + 1, b.y1 - 1, light);
  Line(image, b.x1, b.y1 + 1, b.x1, b.y2, light);
  Line(image, b.x1 - 1, b.y1, b.x1 - 1, b.y2 + 1, light);
  Line(image, b.x1, b.y2 + 1, b.x2, b.y2 + 1, Black);
  Line(image, b.x1 - 1, b.y2 + 2, b.x2 + 1, b.y2 + 2, Black);
  Line(image, b.x2, b.y1 + 1, b.x2, b.y2, Black);
  Line(image, b.x2 + 1, b.y1, b.x2 + 1, b.y2 + 1, Black);
}

void DrawButton(IndexedImage& image, const Button& b) {
  FillRect(image, b.x1 + 1, b.y1 + 1, b.x2 - 1, b.y2, Grey);
  ReleasedBevel(image, b, White);
  const std::string caption = platform::Cp437(b.caption);
  const int x = (b.x1 + 1 + b.x2 - TextWidth(caption)) / 2;
  const int y = b.y1 + 3;
  DrawText(image, x + 1, y + 1, caption, White);  // engraved: a light edge below right
  DrawText(image, x, y, caption, Navy);
}

void DrawSky(IndexedImage& image) {
  const std::vector<std::uint8_t> sky = {Navy, Navy, DarkBlue, Purple, Magenta, Orange};
  for (int y = 0; y < kHorizonY; ++y) {
    const double t = std::pow(double(y) / kHorizonY, 1.6);
    for (int x = 0; x < kScreenWidth; ++x) image.at(x, y) = RampColour(sky, t, x, y);
  }
  // Stars: a fixed pseudo-random field, thinning towards the glow.
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 8) & 0xFFFF; };
  for (int i = 0; i < 260; ++i) {
    const int x = int(next() % kScreenWidth), y = int(next() % 110);
    image.at(x, y) = next() % 5 == 0 ? Cream : White;
  }
}

// A grid running to the vanishing point in the middle of the horizon: lines across the floor at
// equal steps of depth, and lines along it at equal steps of width.
void DrawGridFloor(IndexedImage& image) {
  FillRect(image, 0, kHorizonY, kScreenWidth - 1, kPanelTop - 1, Navy);
  Line(image, 0, kHorizonY, kScreenWidth - 1, kHorizonY, Gold);
  const double floorRows = kPanelTop - kHorizonY;
  auto depthStep = [floorRows](int y) {
    return int(std::floor(4.0 * floorRows / (y - kHorizonY)));
  };
  for (int y = kHorizonY + 1; y < kPanelTop; ++y) {
    const double nearness = (y - kHorizonY) / floorRows;  // 0 at the horizon, 1 at the panel
    const std::uint8_t colour = nearness > 0.45 ? Magenta : Purple;
    if (depthStep(y) != depthStep(y + 1)) Line(image, 0, y, kScreenWidth - 1, y, colour);
    // Lines along the floor, each joined from row to row as it fans out from the middle.
    for (int k = -12; k <= 12; ++k) {
      const double here = kScreenWidth / 2.0 + k * 110.0 * nearness;
      const double below = kScreenWidth / 2.0 + k * 110.0 * (nearness + 1.0 / floorRows);
      Line(image, int(std::lround(here)), y, int(std::lround(below)), y, colour);
    }
  }
}

void DrawFloppy(IndexedImage& image, int left, int top) {
  const int size = 84;
  FillRect(image, left + 4, top + 4, left + size + 4, top + size + 4, Black);  // shadow
  FillRect(image, left, top, left + size, top + size, Blue);
  for (int i = 0; i < 8; ++i)
    Line(image, left + size - 7 + i, top, left + size, top + 7 - i, Black);
  Line(image, left, top, left + size - 8, top, SkyBlue);
  Line(image, left, top, left, top + size, SkyBlue);
  FillRect(image, left + 22, top, left + 62, top + 28, Grey);  // shutter
  FillRect(image, left + 46, top + 5, left + 55, top + 23, DarkGrey);
  FillRect(image, left + 12, top + 40, left + 72, top + size - 4, Cream);  // label
  for (int y = top + 50; y < top + size - 8; y += 8) Line(image, left + 16, y, left + 68, y, Grey);
  DrawText(image, left + 20, top + 42, platform::Cp437("Nr. 1"), DarkRed);
  FillRect(image, left + 4, top + size - 10, left + 9, top + size - 4, Black);  // write protect
}

void DrawTitle(IndexedImage& image) {
  const std::string name = "DISKURS";
  const double scaleX = 8.0, scaleY = 7.0;
  const int textLeft = 146, textTop = 2;
  Mask letters = ScaledTextMask(name, textLeft, textTop, scaleX, scaleY);
  const std::vector<std::uint8_t> fill = {Cream, Gold, Gold2, Orange, DarkRed};
  const int glyphTop = textTop + int(2 * scaleY), glyphBottom = textTop + int(13 * scaleY);
  auto near = [&](int x, int y, int radius, int dx, int dy) {
    for (int r = 1; r <= radius; ++r)
      if (letters(x + dx * r, y + dy * r)) return true;
    return false;
  };
  for (int y = 0; y < kHorizonY + 4; ++y) {
    for (int x = textLeft - 8; x < textLeft + int(8 * scaleX * name.size()) + 12; ++x) {
      if (letters(x, y)) {
        const double t = double(y - glyphTop) / (glyphBottom - glyphTop);
        std::uint8_t colour = RampColour(fill, t, x, y);
        if (!letters(x - 2, y - 2))
          colour = White;
        else if (!letters(x + 2, y + 2))
          colour = DarkRed;
        image.at(x, y) = colour;
      } else if (near(x, y, 3, -1, -1) || near(x, y, 2, 1, 0) || near(x, y, 2, 0, 1) ||
                 near(x, y, 2, -1, 0) || near(x, y, 2, 0, -1)) {
        image.at(x, y) = Black;  // outline and drop shadow
      }
    }
  }
}

void DrawCentred(IndexedImage& image, int y, const char* utf8, std::uint8_t colour) {
  const std::string text = platform::Cp437(utf8);
  const int x = (kScreenWidth - TextWidth(text)) / 2;
  DrawText(image, x + 1, y + 1, text, Black);
  DrawText(image, x, y, text, colour);
}

void DrawPanel(IndexedImage& image) {
  FillRect(image, 0, kPanelTop, kScreenWidth - 1, kScreenHeight - 1, DarkGrey);
  Line(image, 0, kPanelTop, kScreenWidth - 1, kPanelTop, Grey);
  for (const Button& button : kButtons) DrawButton(image, button);
  FillRect(image, 3, 210, 636, 476, Grey);  // under the shell's list area
}

// The palette slots the panel, the list and its text do not use: free for a picture's colours.
constexpr std::uint8_t kArtSlots[] = {Green, SkyBlue, Orange, Purple, Gold2, Blue, Magenta, Cream};

// Picture line n shows on screen row n + 2: the screen drawn moved up two lines.
Bytes Encoded(const IndexedImage& screen) {
  IndexedImage picture = BlankPicture(kScreenWidth, kScreenHeight, screen.palette);
  std::copy(screen.pixels.begin() + kDisplayOffsetRows * kScreenWidth, screen.pixels.end(),
            picture.pixels.begin());
  return authoring::EncodePcx16(picture);
}

}  // namespace

Bytes MenuPictureWithArt(const authoring::RgbImage& art, bool dither) {
  IndexedImage screen = BlankPicture(kScreenWidth, kScreenHeight, kPalette);
  const IndexedImage quantised = authoring::Quantize(art, {int(std::size(kArtSlots)), dither});
  for (std::size_t i = 0; i < std::size(kArtSlots); ++i)
    screen.palette[kArtSlots[i]] = quantised.palette[i];
  for (int y = 0; y < std::min(art.height, kPanelTop); ++y) {
    for (int x = 0; x < std::min(art.width, kScreenWidth); ++x)
      screen.at(x, y) = kArtSlots[quantised.at(x, y)];
  }
  DrawPanel(screen);
  FillRect(screen, 0, 0, kScreenWidth - 1, kDisplayOffsetRows - 1, Black);
  return Encoded(screen);
}

Bytes MenuPicture() {
  IndexedImage screen = BlankPicture(kScreenWidth, kScreenHeight, kPalette);
  DrawSky(screen);
  DrawGridFloor(screen);
  DrawFloppy(screen, 30, 22);
  DrawTitle(screen);
  DrawCentred(screen, 112, "Das Magazin auf Diskette", White);
  DrawCentred(screen, 130, "Ausgabe 1  ·  Texte, Bilder und Musik", Cream);
  DrawPanel(screen);
  FillRect(screen, 0, 0, kScreenWidth - 1, kDisplayOffsetRows - 1, Black);
  return Encoded(screen);
}

}  // namespace demo_disk
