// The diskmag program as a user starts it: exit statuses, messages, and a headless run of the
// shell on a small disk that writes its screenshot.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/png_writer.h"
#include "support/menu_fixture.h"
#include "support/pcx_fixture.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class DiskmagBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binary = std::getenv("DISKMAG_BINARY");
    if (binary == nullptr) GTEST_SKIP() << "DISKMAG_BINARY is set by ctest";
    binary_ = binary;
    folder_ = fs::temp_directory_path() /
              ("diskmag-binary-test-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  // Runs diskmag (or `binary`) with `arguments` (a shell word list) in the test's folder, without
  // a display and without the user's config file, and with `environment` (NAME=VALUE words).
  Outcome Run(const std::string& arguments, const std::string& environment = "",
              const std::string& binary = "") {
    const std::string command =
        "cd '" + folder_.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME='" +
        folder_.string() + "/config' " + environment + " '" + (binary.empty() ? binary_ : binary) +
        "' " + arguments + " >out.txt 2>err.txt";
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadText(folder_ / "out.txt"),
            ReadText(folder_ / "err.txt")};
  }

  std::string binary_;
  fs::path folder_;
};

TEST_F(DiskmagBinaryTest, HelpListsTheOptions) {
  const Outcome outcome = Run("--help");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.out.find("--adapter"), std::string::npos);
  EXPECT_NE(outcome.out.find("--time-limit"), std::string::npos);
}

struct UsageCase {
  const char* name;
  std::string arguments;
  std::string message;      // a part of the message on standard error
  std::string environment;  // NAME=VALUE words for the run
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

class DiskmagUsageTest : public DiskmagBinaryTest, public ::testing::WithParamInterface<UsageCase> {
 protected:
  void SetUp() override {
    DiskmagBinaryTest::SetUp();
    if (!folder_.empty()) std::ofstream(folder_ / "bad.txt") << "wait 1s\njump\n";
  }
};

TEST_P(DiskmagUsageTest, EndsWithStatus2AndAMessage) {
  const Outcome outcome = Run(GetParam().arguments, GetParam().environment);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find(GetParam().message), std::string::npos) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, DiskmagUsageTest,
    ::testing::Values(
        UsageCase{"UnknownOption", "--bogus", "--bogus", ""},
        UsageCase{"BadValue", "--memory 5 .", "--memory", ""},
        UsageCase{"MissingScript", "--script missing.txt .", "cannot read the script", ""},
        UsageCase{"BadScript", "--script bad.txt .", "script line 2", ""},
        UsageCase{"MissingDiskDir", "--headless nowhere", "is not a folder", ""},
        UsageCase{"MissingViewFile", "view --headless nothing.pcx", "is not a file", ""},
        UsageCase{"ArticleWithoutName", "view --headless --kind a bad.txt", "--article", ""},
        UsageCase{"NoDisplay", "", "no display", ""},
        UsageCase{"UnreachableDisplay", "", "cannot open a window on display :7391",
                  "DISPLAY=:7391"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiskmagBinaryTest, HeadlessShellRunWritesItsScreenshotAndEndsOnClose) {
  fs::create_directories(folder_ / "disk");
  WriteFile(folder_ / "disk" / "menu.dat", fixtures::MenuFile(fixtures::NumberedEntries(3)));
  WriteFile(folder_ / "disk" / "bestmenu.pcx",
            fixtures::MakePcxFile(fixtures::Planar16Picture(640, 480, 640, 480, [](int x, int y) {
              return std::uint8_t((x / 40 + y / 40) % 16);
            })));
  std::ofstream(folder_ / "s.txt") << "wait 2s\nshot menu.png\nclose\n";
  const Outcome outcome = Run("--headless --script s.txt --shot-dir . disk");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, (folder_ / "menu.png").c_str()));
  EXPECT_EQ(image.width, 640u);
  EXPECT_EQ(image.height, 480u);
  png_image_free(&image);
}

// A folder without menu.dat: one line of diskmag's that names the folder and the commands that
// help, then the program's own report and exit code (run-time error 2).
TEST_F(DiskmagBinaryTest, FolderWithoutMenuGetsOneLineBeforeTheProgramsReport) {
  fs::create_directories(folder_ / "leer");
  const Outcome outcome = Run("--headless leer");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.out.find("Runtime error 2"), std::string::npos) << outcome.out;
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_NE(outcome.err.find("leer holds no menu.dat"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find("diskmag demo-disk"), std::string::npos);
  EXPECT_NE(outcome.err.find("diskmag check"), std::string::npos);
}

TEST_F(DiskmagBinaryTest, TimeLimitEndsWith124) {
  fs::create_directories(folder_ / "disk");
  WriteFile(folder_ / "disk" / "menu.dat", fixtures::MenuFile(fixtures::NumberedEntries(3)));
  WriteFile(folder_ / "disk" / "bestmenu.pcx",
            fixtures::MakePcxFile(
                fixtures::Planar16Picture(640, 480, 640, 480, [](int, int) { return 1; })));
  const Outcome outcome = Run("--headless --time-limit 1 disk");
  EXPECT_EQ(outcome.status, 124);
  EXPECT_NE(outcome.err.find("time limit reached"), std::string::npos);
}

struct NoSdlCase {
  const char* name;
  std::string arguments;
};

void PrintTo(const NoSdlCase& c, std::ostream* os) { *os << c.name; }

class DiskmagNoSdlTest : public DiskmagBinaryTest, public ::testing::WithParamInterface<NoSdlCase> {
 protected:
  void SetUp() override {
    DiskmagBinaryTest::SetUp();
    if (folder_.empty()) return;
    fs::create_directories(folder_ / "disk");
    WriteFile(folder_ / "disk" / "menu.dat", fixtures::MenuFile(fixtures::NumberedEntries(3)));
    WriteFile(folder_ / "disk" / "bild.pcx",
              fixtures::MakePcxFile(fixtures::Planar16Picture(
                  640, 480, 640, 480, [](int x, int) { return std::uint8_t(x / 40 % 16); })));
    platform::Frame frame{
        .width = 4, .height = 2, .pixels = std::vector<std::uint32_t>(8, 0x336699)};
    ASSERT_TRUE(host::WritePng(folder_ / "in.png", frame));
  }
};

// The dynamic loader names every file it opens (LD_DEBUG=files): SDL is not among them.
TEST_P(DiskmagNoSdlTest, LoadsNoSdl) {
  const Outcome outcome = Run(GetParam().arguments, "LD_DEBUG=files");
  EXPECT_NE(outcome.err.find("libc.so"), std::string::npos) << "no loader record";
  EXPECT_EQ(outcome.err.find("SDL"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find("diskmag-window"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DiskmagNoSdlTest,
    ::testing::Values(NoSdlCase{"Headless", "--headless --time-limit 0.5 disk"},
                      NoSdlCase{"HeadlessDemoDisk", "--headless --time-limit 0.5"},
                      NoSdlCase{"ViewHeadless", "view --headless --time-limit 0.5 disk/bild.pcx"},
                      NoSdlCase{"Check", "check disk"},
                      NoSdlCase{"Convert", "convert in.png out.pcx"},
                      NoSdlCase{"DemoDisk", "demo-disk demo"}),
    [](const auto& info) { return std::string(info.param.name); });

// The window module is looked for beside the binary, then in ../lib/diskmag: a binary without it
// refuses a window with status 2 and names the places; installed, it opens the module (and then
// meets the display that cannot be reached).
TEST_F(DiskmagBinaryTest, WindowModuleIsFoundBesideTheBinaryOrInLibDiskmag) {
  const fs::path module = fs::path(binary_).parent_path() / "diskmag-window.so";
  ASSERT_TRUE(fs::exists(module));
  fs::create_directories(folder_ / "bin");
  fs::copy_file(binary_, folder_ / "bin" / "diskmag");
  const std::string copy = (folder_ / "bin" / "diskmag").string();

  Outcome outcome = Run("", "DISPLAY=:7391", copy);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("window module"), std::string::npos) << outcome.err;
  EXPECT_NE(outcome.err.find((folder_ / "lib" / "diskmag" / "diskmag-window.so").string()),
            std::string::npos)
      << outcome.err;

  fs::create_directories(folder_ / "lib" / "diskmag");
  fs::copy_file(module, folder_ / "lib" / "diskmag" / "diskmag-window.so");
  outcome = Run("", "DISPLAY=:7391", copy);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("cannot open a window on display :7391"), std::string::npos)
      << outcome.err;
}

}  // namespace
