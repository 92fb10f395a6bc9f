// diskmag export against the program itself: the demo disk's export compared with headless runs
// of the shell made here (other waits than the export's), screen by screen, line by line and
// byte by byte; spoilt disks, refused output folders, where a piece of music ends, and the index
// opened in a headless Chromium.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/demo_disk_source.h"
#include "app/export_command.h"
#include "app/export_files.h"
#include "app/export_html.h"
#include "app/web_fonts.h"
#include "authoring/png_reader.h"
#include "listers/lister_font_8x8.h"
#include "listers/text_mode_font.h"
#include "platform/runtime/cp437.h"
#include "platform/runtime/disk.h"
#include "shell/launch.h"
#include "shell/menu_catalogue.h"
#include "shell/menu_screen.h"
#include "support/mod_fixture.h"
#include "support/run_script.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using platform::Frame;

fs::path UniqueFolder(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() /
                          ("diskmag-export-test-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(folder);
  return folder;
}

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

fs::path DemoDisk(const std::string& name) {
  const fs::path disk = UniqueFolder(name);
  testing::internal::CaptureStdout();
  EXPECT_TRUE(app::WriteBuiltInDemoDisk(disk));
  testing::internal::GetCapturedStdout();
  return disk;
}

struct Export {
  int status = -1;
  std::string output, errors;
  Json catalogue;
};

Export RunExport(const fs::path& disk, const fs::path& out) {
  Export result;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  result.status = app::RunExportCommand(disk, {}, out, {});
  result.errors = testing::internal::GetCapturedStderr();
  result.output = testing::internal::GetCapturedStdout();
  if (fs::exists(out / "catalogue.json"))
    result.catalogue = Json::parse(ReadText(out / "catalogue.json"));
  return result;
}

bool SamePixels(const Frame& frame, const fs::path& png) {
  const authoring::RgbImage image = authoring::ReadPng(png);
  if (image.width != frame.width || image.height != frame.height) return false;
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) {
    const authoring::Rgb& p = image.pixels[i];
    if (frame.pixels[i] != ((std::uint32_t(p.red) << 16) | (std::uint32_t(p.green) << 8) | p.blue))
      return false;
  }
  return true;
}

// The sample count a WAV file's header gives.
std::size_t WavDataBytes(const std::string& wav) {
  std::size_t bytes = 0;
  for (int i = 3; i >= 0; --i) bytes = bytes << 8 | std::uint8_t(wav.at(40 + i));
  return bytes;
}

// A headless run as the program's first, from the program's reset (a run ended inside the
// article lister leaves its cursor flag set).
support::ScriptRun FirstRun(host::RunOptions options, const std::string& script,
                            const std::function<void()>& program,
                            support::Wav wav = support::Wav::Off) {
  return support::RunScript(std::move(options), script, host::Program(program, shell::ResetProgram),
                            wav);
}

// The script that launches entry `index` first after the menu appears; `then` follows.
std::string LaunchFirst(int index, const std::string& then) {
  std::string script = "wait 3s\n";
  for (int i = 0; i < index; ++i) script += "key Down\n";
  return script + "key Enter\nwait 8s\nshot first.png\n" + then;
}

// The demo disk exported once for the tests of this program run.
class DemoExport : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    disk_ = DemoDisk("demo");
    out_ = UniqueFolder("demo-out");
    export_ = RunExport(disk_, out_);
  }
  static void TearDownTestSuite() {
    fs::remove_all(disk_);
    fs::remove_all(out_);
  }
  void SetUp() override {
    ASSERT_EQ(export_.status, 0) << export_.errors;
    platform::MountDirectory(disk_);
  }

  static std::vector<Json> EntriesOfKinds(std::string_view kinds) {
    std::vector<Json> found;
    for (const Json& entry : export_.catalogue["entries"]) {
      if (kinds.find(entry["kind"].get<std::string>()[0]) != std::string_view::npos)
        found.push_back(entry);
    }
    return found;
  }

  static fs::path disk_, out_;
  static Export export_;
};
fs::path DemoExport::disk_, DemoExport::out_;
Export DemoExport::export_;

TEST_F(DemoExport, ListsEveryMenuEntryWithItsPageFilesAndOriginals) {
  support::ResetTestMachine();
  platform::MountDirectory(disk_);
  shell::ReadMenuCatalogue();
  const Json& entries = export_.catalogue["entries"];
  ASSERT_EQ(entries.size(), shell::catalogue.entryCount);
  std::size_t index = 0;
  for (const shell::MenuEntry* menu = shell::catalogue.head; menu; menu = menu->next, ++index) {
    const Json& entry = entries[index];
    SCOPED_TRACE(entry.dump());
    EXPECT_EQ(entry["index"], index);
    EXPECT_EQ(entry["title"], platform::Utf8FromCp437(menu->title.view()));
    EXPECT_EQ(entry["fileName"], platform::Utf8FromCp437(menu->fileName.view()));
    EXPECT_EQ(entry["page"].is_null(), entry["kind"] == "n");
    for (const Json& file : entry["files"]) {
      EXPECT_EQ(fs::file_size(out_ / file["path"].get<std::string>()), file["bytes"]);
    }
    const bool hasOriginal =
        std::string_view("agpql").find(entry["kind"].get<std::string>()) != std::string_view::npos;
    ASSERT_EQ(!entry["original"].is_null(), hasOriginal);
    if (hasOriginal) {
      const Json& original = entry["original"];
      const std::string copy = ReadText(out_ / original["path"].get<std::string>());
      EXPECT_EQ(copy, ReadText(disk_ / original["dosName"].get<std::string>()));
      EXPECT_EQ(original["sha256"],
                app::Sha256Hex(
                    std::span(reinterpret_cast<const std::uint8_t*>(copy.data()), copy.size())));
    }
    EXPECT_EQ(entry["stop"].is_null(), entry["kind"] != "x");
  }
  shell::ReleaseMenuCatalogue();
  EXPECT_TRUE(fs::exists(out_ / "index.html"));
  EXPECT_TRUE(
      SamePixels(*FirstRun({}, "wait 3s\nshot menu.png\n", shell::RunShell).Shot("menu.png"),
                 out_ / "menu.png"));
}

// What a headless Chromium makes of a page: its DOM after loading; nullopt without a Chromium.
std::optional<std::string> BrowserDom(const fs::path& page) {
  if (std::system("command -v chromium >/dev/null 2>&1") != 0) return std::nullopt;
  const fs::path profile = UniqueFolder("chromium-profile");
  std::string command = "chromium --headless";
  if (::geteuid() == 0) command += " --no-sandbox";
  command +=
      " --disable-gpu --no-first-run --disable-background-networking --disable-component-update"
      " --disable-sync --user-data-dir=" +
      profile.string() + " --dump-dom 'file://" + fs::absolute(page).string() + "' 2>/dev/null";
  std::string dom;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
      dom.append(buffer, n);
    ::pclose(pipe);
  }
  fs::remove_all(profile);
  return dom;
}

TEST_F(DemoExport, ChromiumShowsEveryTitleOnTheIndex) {
  const std::optional<std::string> dom = BrowserDom(out_ / "index.html");
  if (!dom) GTEST_SKIP() << "no chromium";
  ASSERT_NE(dom->find("</html>"), std::string::npos) << *dom;
  for (const Json& entry : export_.catalogue["entries"]) {
    const std::string title = entry["title"];
    EXPECT_NE(dom->find(app::HtmlEscaped(title)), std::string::npos) << title;
  }
  EXPECT_NE(dom->find("<img src=\"menu.png\""), std::string::npos);
  EXPECT_NE(dom->find("<audio controls=\"\" preload=\"none\" src=\"musik-1.wav\""),
            std::string::npos);
}

// Every picture of every page is shown at a width that is a whole multiple of its own, and never
// with nearest sampling.
TEST_F(DemoExport, EveryPictureIsShownAtAWholeMultipleOfItsWidth) {
  std::size_t images = 0;
  for (const fs::directory_entry& file : fs::directory_iterator(out_)) {
    if (file.path().extension() != ".html") continue;
    const std::string html = ReadText(file.path());
    EXPECT_EQ(html.find("pixelated"), std::string::npos) << file.path();
    for (std::size_t at = html.find("<img "); at != std::string::npos;
         at = html.find("<img ", at + 1)) {
      const std::string tag = html.substr(at, html.find('>', at) - at);
      const auto attribute = [&tag](const std::string& name) {
        const std::size_t start = tag.find(" " + name + "=\"") + name.size() + 3;
        return tag.substr(start, tag.find('"', start) - start);
      };
      const authoring::RgbImage png = authoring::ReadPng(out_ / attribute("src"));
      const int width = std::stoi(attribute("width")), height = std::stoi(attribute("height"));
      EXPECT_EQ(width % png.width, 0) << tag;
      EXPECT_EQ(width * 3, height * 4) << tag;
      ++images;
    }
  }
  EXPECT_EQ(images, 35u);  // the menu and the 34 screens
}

bool HasChromium() { return std::system("command -v chromium >/dev/null 2>&1") == 0; }

// A headless Chromium's screenshot, `width` × `height` at one device pixel per CSS pixel, of a
// page made of `page`'s styles (its web fonts resolved beside it) and `body`.
authoring::RgbImage ChromiumScreenshot(const fs::path& page, const std::string& body, int width,
                                       int height) {
  const std::string html = ReadText(page);
  const std::size_t style = html.find("<style>");
  const fs::path shown = page.parent_path() / "shown.html";
  const fs::path screenshot = UniqueFolder("screenshot.png");
  std::ofstream(shown) << "<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                       << html.substr(style, html.find("</style>") + 8 - style)
                       << "<style>body{margin:0;padding:0;max-width:none}img{border:0}"
                          "figure{margin:0}</style></head><body>"
                       << body << "</body></html>";
  const fs::path profile = UniqueFolder("chromium-shot-profile");
  std::string command = "chromium --headless";
  if (::geteuid() == 0) command += " --no-sandbox";
  command +=
      " --disable-gpu --no-first-run --hide-scrollbars --force-device-scale-factor=1"
      " --force-color-profile=srgb --window-size=" +
      std::to_string(width) + "," + std::to_string(height) +
      " --user-data-dir=" + profile.string() + " --screenshot=" + screenshot.string() +
      " 'file://" + shown.string() + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  fs::remove_all(profile);
  fs::remove(shown);
  authoring::RgbImage seen = authoring::ReadPng(screenshot);
  fs::remove(screenshot);
  return seen;
}

bool SameColour(const authoring::Rgb& a, const authoring::Rgb& b) {
  return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

const authoring::Rgb& PixelAt(const authoring::RgbImage& image, int x, int y) {
  return image.pixels[std::size_t(y) * std::size_t(image.width) + std::size_t(x)];
}

// A headless Chromium's screenshot of an article's first screen as its page shows it: every ink
// pixel of the PNG leaves a trace where it lands (a dropped column would lose its letters' ink).
TEST_F(DemoExport, ChromiumShowsEveryPixelColumnOfATextScreen) {
  if (!HasChromium()) GTEST_SKIP() << "no chromium";
  const std::string page = ReadText(out_ / "e002.html");
  const std::size_t img = page.find("<img ");
  ASSERT_NE(img, std::string::npos);
  const authoring::RgbImage seen = ChromiumScreenshot(
      out_ / "e002.html", page.substr(img, page.find('>', img) + 1 - img), 720, 540);
  const authoring::RgbImage native = authoring::ReadPng(out_ / "e002-seite-001.png");
  ASSERT_EQ(native.width, 720);
  ASSERT_GE(seen.width, 720);
  ASSERT_GE(seen.height, 540);
  const authoring::Rgb paper = native.pixels[0];
  int lost = 0, ink = 0;
  for (int y = 0; y < native.height; ++y) {
    for (int x = 0; x < native.width; ++x) {
      if (SameColour(PixelAt(native, x, y), paper)) continue;
      ++ink;
      const int seenY = int((y + 0.5) * 540 / native.height);
      if (SameColour(PixelAt(seen, x, seenY), paper)) ++lost;
    }
  }
  EXPECT_GT(ink, 10000);
  EXPECT_EQ(lost, 0);
}

// A lister's screen on its page: the text the screen shows, selectable, in the web font of the
// lister's own glyph table (made at build time, written beside the page), lined up with the
// screen cell by cell.
struct TextScreenCase {
  const char* name;
  const char* page;
  const char* screen;  // its first screen's PNG
  const char* font;
};

void PrintTo(const TextScreenCase& c, std::ostream* out) { *out << c.name; }

class DemoTextScreen : public DemoExport, public testing::WithParamInterface<TextScreenCase> {
 protected:
  // The first text block of the page and the cell rows it begins at and holds.
  struct Block {
    std::string html;
    std::string text;  // its rows' characters, one '\n' after each
    int rows = 0;
  };
  static Block FirstBlock(const std::string& page) {
    Block block;
    const std::size_t start = page.find("<div class=\"screen\"");
    EXPECT_NE(start, std::string::npos);
    const std::size_t end = page.find("</div></div>", start) + 12;
    block.html = page.substr(start, end - start);
    const std::size_t cells = block.html.find('>', block.html.find("<div class=\"cells\"")) + 1;
    for (std::size_t at = cells; at < block.html.size() - 12;) {
      if (block.html[at] == '<') {
        const std::size_t close = block.html.find('>', at);
        if (block.html.compare(at, 5, "</div") == 0) {
          block.text += '\n';
          ++block.rows;
        }
        at = close + 1;
      } else if (block.html[at] == '&') {
        const std::size_t semicolon = block.html.find(';', at);
        const std::string entity = block.html.substr(at, semicolon + 1 - at);
        block.text += entity == "&lt;"     ? "<"
                      : entity == "&gt;"   ? ">"
                      : entity == "&quot;" ? "\""
                                           : "&";
        at = semicolon + 1;
      } else {
        if (block.html[at] != '\n') block.text += block.html[at];
        ++at;
      }
    }
    return block;
  }
  static const Json& EntryOfPage(const std::string& page) {
    for (const Json& entry : export_.catalogue["entries"])
      if (entry["page"] == page) return entry;
    ADD_FAILURE() << page;
    return export_.catalogue["entries"][0];
  }
};

// Lines with their trailing blanks dropped.
std::string RightTrimmedLines(const std::string& text) {
  std::string trimmed, line;
  std::istringstream lines(text);
  while (std::getline(lines, line))
    trimmed += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
  return trimmed;
}

TEST_P(DemoTextScreen, HoldsTheScreensTextInTheProgramsFont) {
  const TextScreenCase& c = GetParam();
  const std::string page = ReadText(out_ / c.page);
  const std::string woff = std::string(c.font) + ".woff";
  EXPECT_NE(
      page.find("@font-face{font-family:" + std::string(c.font) + ";src:url(\"" + woff + "\")"),
      std::string::npos);
  EXPECT_NE(page.find("font-family:" + std::string(c.font) + ";font-size:"), std::string::npos);
  const auto embedded = std::find_if(web_fonts::Files().begin(), web_fonts::Files().end(),
                                     [&](const auto& file) { return file.name == woff; });
  ASSERT_NE(embedded, web_fonts::Files().end());
  const std::string font = ReadText(out_ / woff);
  EXPECT_EQ(font.substr(0, 4), "wOFF");
  EXPECT_EQ(font, std::string(reinterpret_cast<const char*>(embedded->bytes), embedded->size));
  bool listed = false;
  for (const Json& file : export_.catalogue["fonts"]) listed |= file["path"] == woff;
  EXPECT_TRUE(listed) << export_.catalogue["fonts"].dump();

  const support::ScriptRun run =
      FirstRun({}, LaunchFirst(EntryOfPage(c.page)["index"], ""), shell::RunShell);
  ASSERT_EQ(run.shots.size(), 1u);
  EXPECT_TRUE(SamePixels(run.shots[0].frame, out_ / c.screen));
  EXPECT_EQ(RightTrimmedLines(FirstBlock(page).text), run.shots[0].screenText);
}

// A headless Chromium's screenshot of the page's first text block shows the letters of the
// screen's PNG: each ink pixel of the PNG leaves a trace in its own pixel column of the
// screenshot (the rows stretched to 4:3), and the screenshot has ink in a column only where the
// PNG has it (ink: a quarter of a channel's range off the paper; the smoothing of the stretched
// rows leaves fainter traces beside tall line-drawing glyphs).
TEST_P(DemoTextScreen, ChromiumShowsThePngsLettersInEveryPixelColumn) {
  if (!HasChromium()) GTEST_SKIP() << "no chromium";
  const TextScreenCase& c = GetParam();
  const authoring::RgbImage native = authoring::ReadPng(out_ / c.screen);
  const Block block = FirstBlock(ReadText(out_ / c.page));
  const int cellHeight = c.font == std::string("TextModeFont") ? 16 : 8;
  const int firstY = native.height - block.rows * cellHeight;  // the block holds the last rows
  const double stretch = native.width * 3.0 / 4 / native.height;
  const int shownHeight = int(std::lround(block.rows * cellHeight * stretch));
  const authoring::RgbImage seen =
      ChromiumScreenshot(out_ / c.page, block.html, native.width, shownHeight);
  ASSERT_GE(seen.width, native.width);
  ASSERT_GE(seen.height, shownHeight);
  const authoring::Rgb paper = PixelAt(native, native.width - 1, firstY + cellHeight);
  // Whether `image` has other than paper in column x between rows `from` and `to`.
  const auto inkBetween = [&paper](const authoring::RgbImage& image, int x, int from, int to) {
    for (int y = std::max(from, 0); y <= std::min(to, image.height - 1); ++y)
      if (!SameColour(PixelAt(image, x, y), paper)) return true;
    return false;
  };
  const auto inked = [&paper](const authoring::Rgb& pixel) {
    return std::max({std::abs(pixel.red - paper.red), std::abs(pixel.green - paper.green),
                     std::abs(pixel.blue - paper.blue)}) > 64;
  };
  int ink = 0, lost = 0, strayed = 0;
  for (int y = firstY; y < native.height; ++y) {
    const double top = (y - firstY) * stretch, bottom = (y - firstY + 1) * stretch;
    for (int x = 0; x < native.width; ++x) {
      if (SameColour(PixelAt(native, x, y), paper)) continue;
      ++ink;
      if (!inkBetween(seen, x, int(top) - 1, int(std::ceil(bottom)))) ++lost;
    }
  }
  for (int shownY = 0; shownY < shownHeight; ++shownY) {
    const int y = firstY + int(shownY / stretch);
    for (int x = 0; x < native.width; ++x) {
      if (inked(PixelAt(seen, x, shownY)) && !inkBetween(native, x, y - 1, y + 1)) ++strayed;
    }
  }
  EXPECT_GT(ink, 10000);
  EXPECT_EQ(lost, 0);
  EXPECT_EQ(strayed, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Listers, DemoTextScreen,
    testing::Values(TextScreenCase{"Article", "e002.html", "e002-seite-001.png", "TextModeFont"},
                    TextScreenCase{"TextFile", "e003.html", "e003-seite-001.png", "ListerFont8x8"}),
    [](const auto& info) { return std::string(info.param.name); });

// The module's title (bytes 0 to 19) and sample names (22 bytes at 20 + 30·n) beside its WAV.
TEST_F(DemoExport, EachPieceShowsItsModulesTitleAndSampleNames) {
  const std::string index = ReadText(out_ / "index.html");
  for (const Json& piece : export_.catalogue["music"]) {
    const std::string module = ReadText(out_ / piece["original"]["path"].get<std::string>());
    const auto text = [&module](std::size_t at, std::size_t bytes) {
      std::string found = module.substr(at, bytes);
      found = found.substr(0, found.find('\0'));
      return found.substr(0, found.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(piece["moduleTitle"], text(0, 20));
    EXPECT_NE(index.find("<q>" + text(0, 20) + "</q>"), std::string::npos);
    ASSERT_EQ(piece["sampleNames"].size(), 31u);
    for (std::size_t n = 0; n < 31; ++n) {
      EXPECT_EQ(piece["sampleNames"][n], text(20 + 30 * n, 22)) << n;
      if (!text(20 + 30 * n, 22).empty()) {
        EXPECT_NE(index.find(text(20 + 30 * n, 22) + "\n"), std::string::npos) << n;
      }
    }
  }
}

// The menu picture carries a link over each title its list shows, where that title's row is.
TEST_F(DemoExport, TheMenuPictureLinksEachTitleItShows) {
  const std::string index = ReadText(out_ / "index.html");
  const std::size_t start = index.find("<span class=\"menu\">");
  ASSERT_NE(start, std::string::npos);
  const std::string menu = index.substr(start, index.find("</span>", start) - start);
  const Json& entries = export_.catalogue["entries"];
  for (std::size_t row = 0; row < 17 && row < entries.size(); ++row) {
    if (entries[row]["page"].is_null()) continue;
    char top[32];
    std::snprintf(top, sizeof top, "top:%.2f%%", 100.0 * (217 + 15 * int(row)) / 480);
    const std::string link = "<a href=\"" + entries[row]["page"].get<std::string>() + "\"";
    const std::size_t at = menu.find(link);
    ASSERT_NE(at, std::string::npos) << link;
    EXPECT_NE(menu.substr(at, menu.find("</a>", at) - at).find(top), std::string::npos) << row;
  }
}

TEST_F(DemoExport, AnArchiveExportsAsItsFolderDoes) {
  const fs::path archive = UniqueFolder("demo.zip"), out = UniqueFolder("zip-out");
  ASSERT_EQ(std::system(
                ("cd '" + disk_.string() + "' && zip -q -r '" + archive.string() + "' .").c_str()),
            0);
  // Archives are read by a module that the binary loads from beside itself.
  const char* binary = std::getenv("DISKMAG_BINARY");
  if (binary == nullptr) GTEST_SKIP() << "DISKMAG_BINARY is set by ctest";
  ASSERT_EQ(std::system(("'" + std::string(binary) + "' export '" + archive.string() + "' '" +
                         out.string() + "' >/dev/null")
                            .c_str()),
            0);
  const Json catalogue = Json::parse(ReadText(out / "catalogue.json"));
  EXPECT_EQ(catalogue["disk"], archive.filename().string());
  // The pages' title is the name without the archive's extension.
  EXPECT_EQ(catalogue["title"], archive.stem().string());
  EXPECT_NE(ReadText(out / "index.html").find("<title>" + archive.stem().string() + "</title>"),
            std::string::npos);
  EXPECT_EQ(catalogue["music"], export_.catalogue["music"]);
  ASSERT_EQ(catalogue["entries"].size(), export_.catalogue["entries"].size());
  for (std::size_t i = 0; i < catalogue["entries"].size(); ++i) {
    for (const char* member : {"kind", "title", "original", "stop"})
      EXPECT_EQ(catalogue["entries"][i][member], export_.catalogue["entries"][i][member]);
  }
  // Every file but the pages, which carry the disk's name, is the folder's.
  for (const fs::directory_entry& file : fs::recursive_directory_iterator(out_)) {
    const fs::path relative = fs::relative(file.path(), out_);
    const std::string extension = relative.extension().string();
    if (file.is_regular_file() && extension != ".json" && extension != ".html") {
      EXPECT_EQ(ReadText(out / relative), ReadText(file.path())) << relative;
    }
  }
  fs::remove(archive);
  fs::remove_all(out);
}

TEST(ExportSafeFileName, OneUnderscorePerLetter) {
  EXPECT_EQ(app::SafeFileName("ÜBER BÄR.TXT"), "_BER_B_R.TXT");
  EXPECT_EQ(app::SafeFileName("a-b_c.1"), "a-b_c.1");
  EXPECT_EQ(app::SafeFileName(".."), "_..");
}

TEST(ExportMetadataOptions, TitleAndIssueOnThePagesAndInTheCatalogue) {
  const fs::path disk = DemoDisk("meta"), out = UniqueFolder("meta-out");
  testing::internal::CaptureStdout();
  const int status = app::RunExportCommand(disk, {}, out, {}, {"Diskurs", "3/1994"});
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, 0);
  const Json catalogue = Json::parse(ReadText(out / "catalogue.json"));
  EXPECT_EQ(catalogue["title"], "Diskurs");
  EXPECT_EQ(catalogue["issue"], "3/1994");
  const std::string index = ReadText(out / "index.html");
  EXPECT_NE(index.find("<h1>Diskurs</h1>"), std::string::npos);
  EXPECT_NE(index.find("3/1994"), std::string::npos);
  for (const Json& piece : catalogue["music"]) {
    const double seconds = piece["seconds"];
    EXPECT_DOUBLE_EQ(seconds, std::round(seconds * 1000) / 1000);
  }
  fs::remove_all(disk);
  fs::remove_all(out);
}

// Files the menu does not name are copied and listed, from sub-folders too; the root's FILE_ID.DIZ
// is the disk's description; an unlisted picture is shown by its viewer on a page of its own.
TEST(ExportOfUnlistedFiles, AreCopiedListedAndTheDescriptionAndPicturesShown) {
  const fs::path disk = DemoDisk("unlisted"), out = UniqueFolder("unlisted-out");
  std::ofstream(disk / "FILE_ID.DIZ", std::ios::binary) << "DISKURS 1/94\r\nGr\x94\xe1"
                                                           "e\r\n\x1a";
  fs::create_directories(disk / "Bilder" / "tief");
  fs::copy_file(disk / "PLASMA.PCX", disk / "Bilder" / "EXTRA.PCX");
  fs::copy_file(disk / "ABEND.LBM", disk / "Bilder" / "tief" / "abend2.lbm");
  std::ofstream(disk / "Bilder" / "FILE_ID.DIZ", std::ios::binary) << "nur die Bilder\r\n";
  std::ofstream(disk / "Bilder" / "KAPUTT.PCX", std::ios::binary) << "kein Bild";
  const Export result = RunExport(disk, out);
  ASSERT_EQ(result.status, 0) << result.errors;
  EXPECT_EQ(result.catalogue["description"], "DISKURS 1/94\nGrö\u00dfe\n");
  std::vector<std::string> names, paths;
  for (const Json& file : result.catalogue["otherFiles"]) {
    names.push_back(file["dosName"]);
    paths.push_back(file["path"]);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"BILDER\\EXTRA.PCX", "BILDER\\FILE_ID.DIZ",
                                             "BILDER\\KAPUTT.PCX", "BILDER\\TIEF\\ABEND2.LBM",
                                             "FILE_ID.DIZ"}));
  EXPECT_EQ(paths, (std::vector<std::string>{"files/BILDER/EXTRA.PCX", "files/BILDER/FILE_ID.DIZ",
                                             "files/BILDER/KAPUTT.PCX",
                                             "files/BILDER/TIEF/ABEND2.LBM", "files/FILE_ID.DIZ"}));
  EXPECT_EQ(ReadText(out / "files/BILDER/EXTRA.PCX"), ReadText(disk / "PLASMA.PCX"));
  const std::string index = ReadText(out / "index.html");
  EXPECT_NE(index.find("<pre class=\"description\" style=\"font-family:TextModeFont,monospace\">"
                       "DISKURS 1/94\nGröße\n</pre>"),
            std::string::npos);
  EXPECT_NE(index.find("@font-face{font-family:TextModeFont;"), std::string::npos);
  EXPECT_TRUE(fs::exists(out / "TextModeFont.woff"));
  EXPECT_NE(index.find("<a href=\"files/BILDER/FILE_ID.DIZ\">BILDER\\FILE_ID.DIZ</a>"),
            std::string::npos);

  // Each picture's screen is the one its viewer shows of it on its own.
  const struct {
    std::size_t listed;
    std::uint8_t action;
    const char* original;
  } pictures[] = {{0, shell::PcxViewer, "PLASMA.PCX"}, {3, shell::IlbmViewer, "ABEND.LBM"}};
  for (const auto& picture : pictures) {
    const Json& file = result.catalogue["otherFiles"][picture.listed];
    SCOPED_TRACE(file.dump());
    ASSERT_TRUE(file["page"].is_string());
    EXPECT_TRUE(file["stop"].is_null());
    const std::string page = file["page"];
    EXPECT_NE(index.find("<a href=\"" + page + "\">"), std::string::npos);
    const std::string screen = file["files"][1]["path"];
    EXPECT_NE(ReadText(out / page).find("<img src=\"" + screen + "\""), std::string::npos);
    platform::MountDirectory(disk);
    const support::ScriptRun run = FirstRun({}, "wait 3s\nshot view.png\n", [&] {
      shell::ViewSingleFile(picture.action, platform::String255(picture.original));
    });
    EXPECT_TRUE(SamePixels(*run.Shot("view.png"), out / screen));
  }
  // A picture its viewer refuses gets a page saying what the program shows, and no screen.
  const Json& refused = result.catalogue["otherFiles"][2];
  ASSERT_FALSE(refused["stop"].is_null()) << refused.dump();
  EXPECT_EQ(refused["stop"]["exitCode"], 1);
  EXPECT_EQ(refused["files"].size(), 1u);
  const std::string refusal = ReadText(out / refused["page"].get<std::string>());
  EXPECT_NE(refusal.find("Das Programm hält hier an"), std::string::npos);
  const std::string message = refused["stop"]["message"];
  EXPECT_NE(refusal.find(app::HtmlEscaped(message.substr(0, message.find('\n')))),
            std::string::npos);
  fs::remove_all(disk);
  fs::remove_all(out);
}

TEST(ExportSha256, KnownDigests) {
  const std::string abc = "abc";
  EXPECT_EQ(app::Sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(abc.data()), 3)),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(app::Sha256Hex({}), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST_F(DemoExport, EachPictureIsTheScreenOfItsEntryLaunchedFirst) {
  const std::vector<Json> pictures = EntriesOfKinds("pql");
  ASSERT_EQ(pictures.size(), 5u);
  for (const Json& entry : pictures) {
    SCOPED_TRACE(entry["fileName"].get<std::string>());
    const support::ScriptRun run = FirstRun({}, LaunchFirst(entry["index"], ""), shell::RunShell);
    const std::string vga = entry["files"][1]["path"];
    EXPECT_TRUE(SamePixels(*run.Shot("first.png"), out_ / vga)) << vga;
  }
}

TEST_F(DemoExport, PcxViewerPicturesOnEgaAndHerculesWhereTheViewerShowsThem) {
  for (const Json& entry : EntriesOfKinds("q")) {
    SCOPED_TRACE(entry["fileName"].get<std::string>());
    for (const auto& [adapter, name] :
         {std::pair{platform::Adapter::Ega, "EGA"}, {platform::Adapter::Hercules, "Hercules"}}) {
      host::RunOptions options;
      options.machine.adapter = adapter;
      const std::string fileName = entry["fileName"];
      const support::ScriptRun run = FirstRun(options, "wait 3s\nshot view.png\n", [&] {
        shell::ViewSingleFile(shell::PcxViewer, platform::String255(platform::Cp437(fileName)));
      });
      const Json* screen = nullptr;
      for (const Json& file : entry["files"]) {
        if (file.value("label", "") == name) screen = &file;
      }
      if (run.Shot("view.png") != nullptr) {
        ASSERT_NE(screen, nullptr) << name;
        EXPECT_TRUE(SamePixels(*run.Shot("view.png"), out_ / (*screen)["path"].get<std::string>()));
      } else {
        EXPECT_EQ(screen, nullptr) << name;
        EXPECT_NE(entry["notes"].dump().find(name), std::string::npos);
      }
    }
  }
}

// The commonest colour of the rows from `top` to `bottom`: the lister's paper.
std::uint32_t Paper(const Frame& frame, int top, int bottom) {
  std::map<std::uint32_t, int> counts;
  for (int y = top; y < bottom; ++y) {
    for (int x = 0; x < frame.width; ++x) ++counts[frame.pixels[std::size_t(y) * frame.width + x]];
  }
  return std::max_element(counts.begin(), counts.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; })
      ->first;
}

// The characters of cell row `row` of a lister screen, read back by matching each cell's pixels
// of ink against the lister's font (cells `cellWidth` wide and `glyphRows` high; the glyph's 8
// columns at the cell's left).
std::string ReadBackRow(const Frame& frame, int row, int cellWidth, int glyphRows,
                        const std::uint8_t* font, std::uint32_t paper) {
  std::string text;
  for (int column = 0; column * cellWidth < frame.width; ++column) {
    std::uint8_t glyph[16] = {};
    for (int y = 0; y < glyphRows; ++y) {
      for (int x = 0; x < 8; ++x) {
        const std::uint32_t pixel =
            frame.pixels[std::size_t(row * glyphRows + y) * frame.width + column * cellWidth + x];
        if (pixel != paper) glyph[y] |= std::uint8_t(0x80 >> x);
      }
    }
    char found = '?';
    for (int c = 0x20; c < 0x100 && found == '?'; ++c) {
      if (std::equal(glyph, glyph + glyphRows, font + c * glyphRows)) found = char(c);
    }
    text += found;
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct ListerLayout {
  std::string_view kind;
  int firstRow, pageRows, visibleColumns, cellWidth, glyphRows;
  const std::uint8_t* font;
};

TEST_F(DemoExport, ListerTextIsWhatTheListerShowsOnItsPages) {
  const ListerLayout layouts[] = {
      {"a", 0, 24, 79, 9, 16, listers::TextModeFont.data()},
      {"g", 3, 55, 80, 8, 8, listers::ListerFont8x8.data()},
  };
  for (const ListerLayout& layout : layouts) {
    for (const Json& entry : EntriesOfKinds(layout.kind)) {
      SCOPED_TRACE(entry["fileName"].get<std::string>());
      std::vector<std::string> pages;
      std::string textFile;
      for (const Json& file : entry["files"]) {
        const std::string path = file["path"];
        if (path.ends_with(".png")) pages.push_back(path);
        if (path.ends_with(".txt")) textFile = path;
      }
      std::string script;
      for (std::size_t i = 0; i < pages.size(); ++i)
        script += "key PgDn\nwait 1s\nshot page" + std::to_string(i + 1) + ".png\n";
      const support::ScriptRun run =
          FirstRun({}, LaunchFirst(entry["index"], script), shell::RunShell);
      ASSERT_EQ(run.shots.size(), pages.size() + 1);
      // The last press changed nothing; every page before is the export's.
      EXPECT_EQ(run.shots.back().frame.pixels, run.shots[pages.size() - 1].frame.pixels);
      for (std::size_t i = 0; i < pages.size(); ++i)
        EXPECT_TRUE(SamePixels(run.shots[i].frame, out_ / pages[i])) << pages[i];

      std::vector<std::string> lines;
      std::istringstream text(ReadText(out_ / textFile));
      for (std::string line; std::getline(text, line);) lines.push_back(line);
      const int count = int(lines.size());
      const int pageTop = layout.firstRow * layout.glyphRows;
      std::vector<std::uint32_t> papers;
      for (const support::ScriptShot& shot : run.shots)
        papers.push_back(Paper(shot.frame, pageTop, pageTop + layout.pageRows * layout.glyphRows));
      for (std::size_t i = 0; i < lines.size(); ++i) {
        // The page that shows line i first, by the lister's paging, and its row there.
        const std::size_t page = i / layout.pageRows;
        int top = int(page) * layout.pageRows;
        if (layout.kind == "a" && count > layout.pageRows)
          top = std::min(top, count - layout.pageRows);
        ASSERT_LT(page, pages.size()) << "line " << i;
        const std::string shown =
            ReadBackRow(run.shots[page].frame, layout.firstRow + int(i) - top, layout.cellWidth,
                        layout.glyphRows, layout.font, papers[page]);
        std::string expected = platform::Cp437(lines[i]).substr(0, layout.visibleColumns);
        expected = expected.substr(0, expected.find_last_not_of(' ') + 1);
        EXPECT_EQ(shown, expected) << "line " << i;
      }
    }
  }
}

TEST_F(DemoExport, EachPieceIsTheShellsRecordingFromItsFirstByteUntilTheSongComesBack) {
  const Json& music = export_.catalogue["music"];
  ASSERT_EQ(music.size(), 2u);
  for (const Json& piece : music) {
    SCOPED_TRACE(piece.dump());
    EXPECT_EQ(piece["end"], "repeat");
    const std::string x = piece["button"] == 1 ? "599" : "625";
    const int seconds = int(piece["seconds"].get<double>()) + 3;
    const support::ScriptRun run =
        FirstRun({}, "wait 3s\nclick left " + x + " 190\nwait " + std::to_string(seconds) + "s\n",
                 shell::RunShell, support::Wav::Record);
    const std::string exported = ReadText(out_ / piece["wav"]["path"].get<std::string>());
    ASSERT_GT(exported.size(), 44u);
    const std::string samples = exported.substr(44, WavDataBytes(exported));
    const std::string recorded(run.wav.begin() + 44, run.wav.end());
    const auto at = std::search(recorded.begin(), recorded.end(), samples.begin(), samples.end());
    ASSERT_NE(at, recorded.end());
    // It starts with the first byte: after the click, not in the silence before it.
    EXPECT_GE(at - recorded.begin(), 3 * 8008);
  }
}

}  // namespace

TEST(ExportOfASpoiltDisk, PagesSayWhatStopsTheProgramAndTheExportSucceeds) {
  const fs::path disk = DemoDisk("spoilt"), out = UniqueFolder("spoilt-out");
  fs::remove(disk / "FRAKTAL.PCX");
  fs::remove(disk / "artikel.dat");
  fs::remove(disk / "mod2.mod");
  const Export result = RunExport(disk, out);
  ASSERT_EQ(result.status, 0) << result.errors;
  EXPECT_NE(result.output.find("entry 5 (p FRAKTAL.PCX) stops the program with exit code 1"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("entry 1 (a VORWORT) stops the program with exit code 2"),
            std::string::npos);
  EXPECT_NE(result.output.find("music button 2 (mod2.mod) stays silent"), std::string::npos);
  for (const Json& entry : result.catalogue["entries"]) {
    const std::string kind = entry["kind"];
    if (kind != "a" && entry["fileName"] != "FRAKTAL.PCX") continue;
    SCOPED_TRACE(entry.dump());
    ASSERT_FALSE(entry["stop"].is_null());
    const std::string message = entry["stop"]["message"];
    EXPECT_NE(message.find(kind == "a" ? "Runtime error 2" : "Lesefehler in Datei"),
              std::string::npos);
    const std::string page = ReadText(out / entry["page"].get<std::string>());
    EXPECT_NE(page.find("Das Programm hält hier an"), std::string::npos);
    EXPECT_NE(page.find(app::HtmlEscaped(message.substr(0, message.find('\n')))),
              std::string::npos);
    EXPECT_TRUE(entry["original"].is_null() || kind != "a");
  }
  EXPECT_TRUE(result.catalogue["music"][1]["wav"].is_null());
  EXPECT_EQ(result.catalogue["music"][1]["end"], "silent");
  fs::remove_all(disk);
  fs::remove_all(out);
}

// Originals are copied a block at a time, runs of zero bytes skipped over: a file with zeros across
// block boundaries and at its end comes out byte for byte, with the digest of its bytes.
TEST(ExportedOriginals, CopiedByteForByteAcrossRunsOfZeros) {
  const fs::path disk = DemoDisk("zeros"), out = UniqueFolder("zeros-out");
  std::string text = "Anfang\r\n" + std::string(200'000, '\0') + "Mitte\r\n";
  text += std::string(70'000, '\0');
  std::ofstream(disk / "LIESMICH.TXT", std::ios::binary) << text;
  const Export result = RunExport(disk, out);
  ASSERT_EQ(result.status, 0) << result.errors;
  const Json* original = nullptr;
  for (const Json& entry : result.catalogue["entries"]) {
    if (entry["fileName"] == "LIESMICH.TXT") original = &entry["original"];
  }
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(ReadText(out / (*original)["path"].get<std::string>()), text);
  EXPECT_EQ((*original)["bytes"], text.size());
  EXPECT_EQ(
      (*original)["sha256"],
      app::Sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
  fs::remove_all(disk);
  fs::remove_all(out);
}

TEST(ExportOfASpoiltDisk, AnArticleMissingFromTheArticleFileGetsAPageSayingSo) {
  const fs::path spoiltMenu = DemoDisk("spoilt-menu");
  std::ofstream(spoiltMenu / "menu.dat", std::ios::binary | std::ios::app)
      << "aNIRGENDS    Ein Artikel, den es nicht gibt\r\n";
  const fs::path out = UniqueFolder("spoilt-menu-out");
  const Export unknownArticle = RunExport(spoiltMenu, out);
  ASSERT_EQ(unknownArticle.status, 0);
  const Json& nowhere = unknownArticle.catalogue["entries"].back();
  EXPECT_TRUE(nowhere["stop"].is_null());
  EXPECT_NE(nowhere["notes"].dump().find("keinen Artikel dieses Namens"), std::string::npos);
  EXPECT_NE(ReadText(out / "e021.html").find("keinen Artikel"), std::string::npos);
  fs::remove_all(spoiltMenu);
  fs::remove_all(out);
}

struct RefusedOutput {
  const char* name;
  std::function<fs::path(const fs::path& disk, const fs::path& scratch)> prepare;  // gives OUT
  const char* reason;
};

const RefusedOutput kRefusedOutputs[] = {
    {"HoldsFiles",
     [](const fs::path&, const fs::path& scratch) {
       fs::create_directories(scratch / "out");
       std::ofstream(scratch / "out" / "old.txt") << "kept";
       return scratch / "out";
     },
     "holds old.txt"},
    {"IsAFile",
     [](const fs::path&, const fs::path& scratch) {
       fs::create_directories(scratch);
       std::ofstream(scratch / "out") << "kept";
       return scratch / "out";
     },
     "is a file"},
    {"ADanglingLink",
     [](const fs::path&, const fs::path& scratch) {
       fs::create_directories(scratch);
       fs::create_symlink(scratch / "nowhere", scratch / "out");
       return scratch / "out";
     },
     "is a link that leads nowhere"},
    {"InsideTheDisk", [](const fs::path& disk, const fs::path&) { return disk / "export"; },
     "lies inside the disk"},
    {"TheDiskItself", [](const fs::path& disk, const fs::path&) { return disk / "."; },
     "lies inside the disk"},
};

class ExportRefusal : public testing::TestWithParam<RefusedOutput> {};

TEST_P(ExportRefusal, StatusOneListsWhatIsInTheWayAndWritesNothing) {
  const fs::path disk = DemoDisk(std::string("refused-") + GetParam().name);
  const fs::path scratch = UniqueFolder(std::string("refused-scratch-") + GetParam().name);
  const fs::path out = GetParam().prepare(disk, scratch);
  const auto before = [&] {
    std::vector<std::string> names;
    for (const fs::path& folder : {disk, scratch}) {
      std::error_code error;
      for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        names.push_back(entry.path().string());
    }
    return names;
  };
  const std::vector<std::string> files = before();
  const Export result = RunExport(disk, out);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.errors.find(GetParam().reason), std::string::npos) << result.errors;
  EXPECT_EQ(before(), files);
  fs::remove_all(disk);
  fs::remove_all(scratch);
}

INSTANTIATE_TEST_SUITE_P(Outputs, ExportRefusal, testing::ValuesIn(kRefusedOutputs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExportOutput, AnEmptyFolderTakesTheExport) {
  const fs::path disk = DemoDisk("empty-out"), out = UniqueFolder("empty-out-out");
  fs::create_directories(out);
  EXPECT_EQ(RunExport(disk, out).status, 0);
  EXPECT_TRUE(fs::exists(out / "index.html"));
  fs::remove_all(disk);
  fs::remove_all(out);
}

// The demo disk with `module` as mod1.mod, exported; the catalogue's first piece and the count
// of its WAV's samples.
std::pair<Json, std::size_t> ExportedPiece(const std::string& name,
                                           const fixtures::ModModule& module) {
  const fs::path disk = DemoDisk(name), out = UniqueFolder(name + "-out");
  const std::vector<std::uint8_t> bytes = fixtures::BuildMod(module);
  std::ofstream(disk / "mod1.mod", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  const Export result = RunExport(disk, out);
  EXPECT_EQ(result.status, 0);
  const Json piece = result.catalogue["music"][0];
  const std::string wav = ReadText(out / piece["wav"]["path"].get<std::string>());
  fs::remove_all(disk);
  fs::remove_all(out);
  return {piece, WavDataBytes(wav)};
}

fixtures::ModModule OneNote(int patterns, std::uint8_t speed) {
  fixtures::ModModule module;
  module.samples = {fixtures::SineSample(32, 100)};
  module.songLength = std::uint8_t(patterns);
  for (int i = 0; i < patterns; ++i) {
    module.orders[i] = std::uint8_t(i);
    fixtures::ModPattern pattern;
    pattern.At(0, 1) = {1, 428, speed == 6 ? std::uint8_t(0) : std::uint8_t(0xF), speed};
    module.patterns.push_back(pattern);
  }
  return module;
}

TEST(ExportedMusic, EndsWithTheInterruptWhoseTickWouldPlayARowAgain) {
  // Speed 6 (the start value), 160 samples a tick: the first row is read in the sixth tick's
  // interrupt, sample 800; the 64 rows later (960 samples each) the song is back at its start.
  const auto [piece, samples] = ExportedPiece("loop", OneNote(1, 6));
  EXPECT_EQ(piece["end"], "repeat");
  EXPECT_EQ(samples, 800u + 64 * 960 + 1);
}

TEST(ExportedMusic, StopsAtTenMinutesWhenTheSongIsLonger) {
  // Two patterns at 255 ticks a row last 652 s; the recording ends with the last interrupt (one
  // every 149 machine ticks) within 600 s of the first.
  const auto [piece, samples] = ExportedPiece("limit", OneNote(2, 255));
  EXPECT_EQ(piece["end"], "limit");
  EXPECT_EQ(samples, 600ull * platform::kPitHz / 149 + 1);
}

namespace {

// What an export writes goes in new beneath the output folder's descriptor: a link or file put
// there in its way is neither followed nor replaced, and the write fails naming the file.
struct PlantedCase {
  const char* name;
  const char* planted;  // a link to the victim file, made once the folder is open
  const char* written;  // the path then written
  const char* named;    // the path the failure names
};

class PlantedInTheOutput : public testing::TestWithParam<PlantedCase> {};

TEST_P(PlantedInTheOutput, IsNeitherFollowedNorReplaced) {
  const fs::path scratch = UniqueFolder(std::string("planted-") + GetParam().name);
  fs::create_directories(scratch);
  const fs::path victim = scratch / "victim.txt", out = scratch / "out";
  std::ofstream(victim) << "kept";
  app::ExportFolder folder(out);
  fs::create_symlink(victim, out / GetParam().planted);
  try {
    folder.Write(GetParam().written, "planted over");
    ADD_FAILURE() << "written";
  } catch (const app::ExportWriteError& error) {
    EXPECT_NE(std::string(error.what()).find(std::string("out/") + GetParam().named + ":"),
              std::string::npos)
        << error.what();
    EXPECT_NE(std::string(error.what()).find("File exists"), std::string::npos) << error.what();
  }
  EXPECT_EQ(ReadText(victim), "kept");
  EXPECT_TRUE(fs::is_symlink(out / GetParam().planted));
  fs::remove_all(scratch);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlantedInTheOutput,
    testing::Values(PlantedCase{"AtTheName", "index.html", "index.html", "index.html"},
                    PlantedCase{"AtTheStagingName", ".index.html.part", "index.html", "index.html"},
                    PlantedCase{"InFiles", "files/MENU.DAT", "files/MENU.DAT", "files/MENU.DAT"},
                    PlantedCase{"AtAFolderOfFiles", "files/BILDER", "files/BILDER/X.PCX",
                                "files/BILDER"}),
    [](const auto& info) { return std::string(info.param.name); });

// Taking back what was written takes the folders made for it too, deepest first.
TEST(ExportFolderTakenBack, RemovesItsFilesAndFolders) {
  const fs::path out = UniqueFolder("taken-back");
  app::ExportFolder folder(out);
  folder.Write("files/A/B/x.txt", "x");
  folder.Write("files/A/y.txt", "y");
  folder.Write("index.html", "z");
  EXPECT_EQ(ReadText(out / "files/A/B/x.txt"), "x");
  folder.RemoveWritten();
  EXPECT_FALSE(fs::exists(out));
}

// The demo disk with a menu of `entries` lines, all of one picture: an export that takes a while.
fs::path LongDisk(const std::string& name, int entries) {
  const fs::path disk = DemoDisk(name);
  std::ofstream menu(disk / "menu.dat", std::ios::binary);
  for (int i = 0; i < entries; ++i) menu << "pFRAKTAL.PCX Bild " << i << "\r\n";
  return disk;
}

// SIGINT or SIGTERM ends an export cleanly: what it wrote is taken back (OUT too, when it made
// it), so that no half export and no catalogue.json claiming a whole one stays, and a second run
// into the same OUT starts afresh. The signal then ends the process as it would have.
class ExportInterrupted : public testing::TestWithParam<int> {};

TEST_P(ExportInterrupted, TakesBackWhatItWroteAndEndsBySignal) {
  const char* binary = std::getenv("DISKMAG_BINARY");
  if (binary == nullptr) GTEST_SKIP() << "DISKMAG_BINARY is set by ctest";
  const std::string name = "interrupted-" + std::to_string(GetParam());
  const fs::path disk = LongDisk(name, 600), out = UniqueFolder(name + "-out");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(126);
    ::execl(binary, binary, "export", disk.c_str(), out.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Under way once its first entry's page is there.
  for (int waited = 0; waited < 3000 && !fs::exists(out / "e000.html"); ++waited) ::usleep(10'000);
  EXPECT_TRUE(fs::exists(out / "e000.html"));
  ::kill(child, GetParam());
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
  EXPECT_FALSE(fs::exists(out)) << "left behind: " << out;
  fs::remove_all(out);
  fs::remove_all(disk);
}

INSTANTIATE_TEST_SUITE_P(Signals, ExportInterrupted, testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
