// diskmag view of host files whose names DOS cannot hold as written: each is shown under the 8.3
// name the rule gives it, also when a sibling reduces to the same 8.3 name (the user named the
// file); a file that no DOS name reaches is refused with status 2.

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/diskmag_process.h"
#include "support/pcx_fixture.h"

namespace {

namespace fs = std::filesystem;

struct ViewCase {
  const char* name;
  const char* hostName;  // UTF-8; the picture to view, beside TITELBIL.PCX
  const char* sibling;   // another file beside it, no picture
  int status;
  const char* message;  // a part of standard error, for a refusal
};

void PrintTo(const ViewCase& c, std::ostream* out) { *out << c.name; }

class ViewNames : public testing::TestWithParam<ViewCase> {
 protected:
  void SetUp() override {
    binary_ = support::DiskmagBinary();
    if (binary_.empty()) GTEST_SKIP() << "DISKMAG_BINARY is set by ctest";
    folder_ = fs::temp_directory_path() /
              ("diskmag-view-names-" + std::to_string(::getpid()) + "-" + GetParam().name);
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "disk");
  }
  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
  }
  std::string binary_;
  fs::path folder_;
};

void WritePicture(const fs::path& path) {
  const fixtures::Bytes pcx = fixtures::MakePcxFile(fixtures::Planar16Picture(
      640, 480, 640, 480, [](int x, int y) { return std::uint8_t((x / 40 + y / 40) % 16); }));
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(pcx.data()), std::streamsize(pcx.size()));
}

TEST_P(ViewNames, ShownUnderTheirDosNameOrRefused) {
  const ViewCase& c = GetParam();
  const fs::path host =
      folder_ / "disk" / fs::path(std::u8string(c.hostName, c.hostName + std::strlen(c.hostName)));
  WritePicture(host);
  WritePicture(folder_ / "disk" / "TITELBIL.PCX");
  std::ofstream(folder_ / "disk" / c.sibling) << "not a picture";
  std::ofstream(folder_ / "s.txt") << "wait 1s\nshot v.png\nkey Esc\nwait 1s\n";
  const support::ProcessOutcome outcome =
      support::RunInFolder(folder_, "'" + binary_ + "' view --headless --kind p --script s.txt " +
                                        "--shot-dir . '" + host.string() + "'");
  EXPECT_EQ(outcome.status, c.status) << outcome.err << outcome.out;
  if (c.status != 0) {
    EXPECT_NE(outcome.err.find(c.message), std::string::npos) << outcome.err;
    return;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (folder_ / "v.png").c_str()));
  EXPECT_EQ(image.width, 640u);
  png_image_free(&image);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ViewNames,
    testing::Values(ViewCase{"Euro", "Preis €.pcx", "b.pcx", 0, ""},
                    ViewCase{"Colon", "a:b.pcx", "b.pcx", 0, ""},
                    ViewCase{"Star", "stern*.pcx", "b.pcx", 0, ""},
                    ViewCase{"Blanks", "mit Blanks.pcx", "b.pcx", 0, ""},
                    ViewCase{"LongName", "Ein sehr langer Name.pcx", "b.pcx", 0, ""},
                    ViewCase{"LongExtension", "bild.pcxx", "b.pcx", 0, ""},
                    ViewCase{"ItsEightThreeNameIsASibling", "Titelbild.pcx", "b.pcx", 0, ""},
                    ViewCase{"TwoLongNamesClash", "deb-allegro5_mask.pcx",
                             "deb-allegro5_allegro.pcx", 0, ""},
                    ViewCase{"NoDosName", ".versteckt.pcx", "b.pcx", 2, "has no DOS name"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
