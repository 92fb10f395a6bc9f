// Both listers end to end: the shell's single-file view on the headless front end with a
// script, checked on the decoded screenshots (the monitor's picture, not video memory).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "listers/lister_font_8x8.h"
#include "listers/text_mode_font.h"
#include "shell/launch.h"
#include "support/machine_probes.h"
#include "support/run_script.h"
#include "support/script_host.h"
#include "support/test_machine.h"

namespace {

using support::DosText;

constexpr std::uint32_t kRgbBlue = 0x0000AA, kRgbYellow = 0xFFFF55;

std::uint32_t At(const platform::Frame& frame, int x, int y) {
  return frame.pixels[std::size_t(y) * std::size_t(frame.width) + std::size_t(x)] & 0xFFFFFF;
}

// True when the cell at pixel (x0, y0) shows `glyph` (`rows` rows, 8 columns) in `ink` on
// `paper`.
bool CellShows(const platform::Frame& frame, int x0, int y0, const std::uint8_t* glyph, int rows,
               std::uint32_t ink, std::uint32_t paper) {
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < 8; ++c) {
      const bool set = glyph[r] & (0x80 >> c);
      if (At(frame, x0 + c, y0 + r) != (set ? ink : paper)) return false;
    }
  }
  return true;
}

std::vector<std::string> Lines(const std::string& prefix, int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(prefix + std::to_string(i));
  return lines;
}

TEST(ListerScriptTest, ArticleInTextModeWithTheListersFont) {
  std::vector<std::string> file = {"Artikel"};
  for (const std::string& line : Lines("Zeile ", 60)) file.push_back(line);
  file.push_back("*Ende*");
  support::MountTestDisk({{"artikel.dat", DosText(file)}});
  const support::ScriptRun run =
      support::RunScript({},
                         "wait 500ms\nshot first.png\nkey PgDn\nwait 200ms\nshot second.png\n"
                         "click right 100 100\n",
                         [] { shell::ViewSingleFile(1, "Artikel"); });
  EXPECT_EQ(run.exitCode, 0);
  const platform::Frame* first = run.Shot("first.png");
  const platform::Frame* second = run.Shot("second.png");
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->width, 720);
  ASSERT_EQ(first->height, 400);
  // "Zeile 1" on the first page, "Zeile 25" after Page Down: cells of 9 × 16 pixels.
  const std::uint8_t* font = listers::TextModeFont.data();
  EXPECT_TRUE(CellShows(*first, 0, 0, font + 'Z' * 16, 16, kRgbYellow, kRgbBlue));
  EXPECT_TRUE(CellShows(*first, 6 * 9, 0, font + '1' * 16, 16, kRgbYellow, kRgbBlue));
  EXPECT_TRUE(CellShows(*second, 6 * 9, 0, font + '2' * 16, 16, kRgbYellow, kRgbBlue));
  EXPECT_TRUE(CellShows(*second, 7 * 9, 0, font + '5' * 16, 16, kRgbYellow, kRgbBlue));
  // The status bar: full blocks in yellow with the blue speckle of their cleared pixels, and
  // "ESC - Ende" in blue on yellow.
  EXPECT_TRUE(CellShows(*first, 0, 384, font + 0xDB * 16, 16, kRgbYellow, kRgbBlue));
  EXPECT_TRUE(CellShows(*first, 69 * 9, 384, font + 'E' * 16, 16, kRgbBlue, kRgbYellow));
}

TEST(ListerScriptTest, TextFileOnTheGraphicsScreen) {
  support::MountTestDisk({{"TEXT.TXT", DosText(Lines("Zeile ", 120))}});
  const support::ScriptRun run =
      support::RunScript({},
                         "wait 500ms\nshot first.png\nkey P\nwait 500ms\nshot second.png\n"
                         "click left 500 470\n",
                         [] { shell::ViewSingleFile(2, "TEXT.TXT"); });
  EXPECT_EQ(run.exitCode, 0);
  const platform::Frame* first = run.Shot("first.png");
  const platform::Frame* second = run.Shot("second.png");
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->width, 640);
  ASSERT_EQ(first->height, 480);
  const std::uint8_t* font = listers::ListerFont8x8.data();
  EXPECT_TRUE(CellShows(*first, 0, 24, font + 'Z' * 8, 8, kRgbYellow, kRgbBlue));
  EXPECT_TRUE(CellShows(*first, 6 * 8, 24, font + '1' * 8, 8, kRgbYellow, kRgbBlue));
  EXPECT_TRUE(CellShows(*second, 6 * 8, 24, font + '5' * 8, 8, kRgbYellow, kRgbBlue));
  EXPECT_TRUE(CellShows(*second, 7 * 8, 24, font + '6' * 8, 8, kRgbYellow, kRgbBlue));
  // The bar row: " 46 %" in blue on yellow; the button row: "Ende" in yellow on blue.
  EXPECT_TRUE(CellShows(*second, 2 * 8, 464, font + '4' * 8, 8, kRgbBlue, kRgbYellow));
  EXPECT_TRUE(CellShows(*second, 65 * 8, 472, font + 'E' * 8, 8, kRgbYellow, kRgbBlue));
}

}  // namespace
