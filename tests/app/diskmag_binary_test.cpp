// The diskmag program as a user starts it: exit statuses, messages, and a headless run of the
// shell on a small disk that writes its screenshot.

#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "host/common/png_writer.h"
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

// A disk of three menu entries and a plain menu picture.
void WriteSmallDisk(const fs::path& folder) {
  fs::create_directories(folder);
  WriteFile(folder / "menu.dat", fixtures::MenuFile(fixtures::NumberedEntries(3)));
  WriteFile(folder / "bestmenu.pcx",
            fixtures::MakePcxFile(fixtures::Planar16Picture(640, 480, 640, 480, [](int x, int y) {
              return std::uint8_t((x / 40 + y / 40) % 16);
            })));
}

class DiskmagBinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* binary = std::getenv("DISKMAG_BINARY");
    if (binary == nullptr) GTEST_SKIP() << "DISKMAG_BINARY is set by ctest";
    binary_ = binary;
    // A parameterised test's name holds a '/': one folder, not a folder inside one left behind.
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    folder_ = fs::temp_directory_path() /
              ("diskmag-binary-test-" + std::to_string(::getpid()) + "-" + name);
    fs::create_directories(folder_);
  }
  void TearDown() override {
    if (!folder_.empty()) fs::remove_all(folder_);
  }

  // Runs diskmag (or `binary`) with `arguments` (a shell word list) in the test's folder, without
  // a display and without the user's config file, and with `environment` (NAME=VALUE words); one
  // that hangs is killed after a minute.
  Outcome Run(const std::string& arguments, const std::string& environment = "",
              const std::string& binary = "") {
    const std::string command =
        "cd '" + folder_.string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY XDG_CONFIG_HOME='" +
        folder_.string() + "/config' " + environment + " timeout -s KILL 60 '" +
        (binary.empty() ? binary_ : binary) + "' " + arguments + " >out.txt 2>err.txt";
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

// A line of the config file that is no setting is said on standard error with the file and the
// line, and the command goes on.
TEST_F(DiskmagBinaryTest, ConfigFileWarningGoesToStandardErrorAndTheRunGoesOn) {
  fs::create_directories(folder_ / "config" / "diskmag");
  std::ofstream(folder_ / "config" / "diskmag" / "diskmag.ini") << "volume = 40\nturbo = on\n";
  const Outcome outcome = Run("--write-config");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "diskmag: " + (folder_ / "config" / "diskmag" / "diskmag.ini").string() +
                             ":2: \"turbo\" is no setting; the line is skipped\n");
  EXPECT_NE(outcome.out.find("volume=40"), std::string::npos) << outcome.out;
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
    if (folder_.empty()) return;
    std::ofstream(folder_ / "bad.txt") << "wait 1s\njump\n";
    std::ofstream(folder_ / "shot.txt") << "shot a.png\nclose\n";
    fs::create_directories(folder_ / "folder");
    WriteFile(folder_ / "photo.png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
    WriteFile(folder_ / "photo.pcx", {0xFF, 0xD8, 0xFF, 0xE0});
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
        UsageCase{"UnknownOptionNamedAlone", "--bogus --headless nowhere",
                  "diskmag: unknown option --bogus\n", ""},
        UsageCase{"OptionGivenTwice", "--scale 1 --scale 2 --headless .",
                  "--scale is given more than once", ""},
        UsageCase{"BadValue", "--memory 5 .", "--memory", ""},
        UsageCase{"MissingScript", "--script missing.txt .", "cannot read the script", ""},
        UsageCase{"BadScript", "--script bad.txt .", "script line 2", ""},
        UsageCase{"MissingDiskDir", "--headless nowhere", "nowhere does not exist", ""},
        UsageCase{"ExportMissingDisk", "export nowhere out", "nowhere does not exist", ""},
        UsageCase{"SubdirWithAFolder", "--headless --subdir X folder", "--subdir picks", ""},
        UsageCase{"ExportDiskIsAPipe", "export /dev/stdin out",
                  "neither a folder, an archive nor a disk image", ""},
        UsageCase{"MissingViewFile", "view --headless nothing.pcx", "is not a file", ""},
        UsageCase{"ArticleWithoutName", "view --headless --kind a bad.txt", "--article", ""},
        UsageCase{"NoDisplay", "",
                  "cannot open a window. Tried:\n  X11, DISPLAY not set: SDL says \"", ""},
        UsageCase{"NoDisplayNamesWaylandToo", "", "\n  Wayland, WAYLAND_DISPLAY not set: ", ""},
        UsageCase{"UnreachableDisplay", "", "X11, DISPLAY=:7391: SDL says \"", "DISPLAY=:7391"},
        UsageCase{"ScriptIsAFolder", "--script folder .", "cannot read the script folder", ""},
        UsageCase{"EmptyMemory", "--memory '' .", "--memory needs a value", ""},
        UsageCase{"EmptyAdapter", "--adapter '' .", "--adapter needs a value", ""},
        UsageCase{"CheckMissingFolder", "check nowhere", "nowhere does not exist", ""},
        UsageCase{"CheckOnAFileThatIsNoArchive", "check bad.txt", "cannot be opened as a disk", ""},
        UsageCase{"ViewPng", "view --headless photo.png", "diskmag convert", ""},
        UsageCase{"ViewJpegWhateverItsName", "view --headless photo.pcx", "diskmag convert", ""},
        UsageCase{"ShotsIntoTheViewedFilesFolder", "view --script shot.txt bad.txt", "--shot-dir",
                  ""},
        UsageCase{"ChooseHeadless", "--choose --headless", "--choose opens the window's", ""},
        UsageCase{"ChooseWithWatch", "--choose --watch folder", "--choose opens the window's",
                  "DISPLAY=:7391"},
        UsageCase{"ChooseWithACommand", "view --choose bad.txt", "--choose opens the window's",
                  "DISPLAY=:7391"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiskmagBinaryTest, HeadlessShellRunWritesItsScreenshotAndEndsOnClose) {
  WriteSmallDisk(folder_ / "disk");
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

// A disk's menu.dat, named in any case, opens its folder as the disk (a file manager's
// double-click hands over the file); check and export take it so too.
class DiskmagMenuFileTest : public DiskmagBinaryTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(DiskmagMenuFileTest, OpensTheFolderAsTheDisk) {
  WriteSmallDisk(folder_ / "disk");
  fs::rename(folder_ / "disk" / "menu.dat", folder_ / "disk" / GetParam());
  std::ofstream(folder_ / "s.txt") << "wait 2s\nshot menu.png\nclose\n";
  const Outcome outcome =
      Run("--headless --script s.txt --shot-dir . disk/" + std::string(GetParam()));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(fs::exists(folder_ / "menu.png"));
}

TEST_P(DiskmagMenuFileTest, CheckAndExportTakeItsFolderAsTheDisk) {
  WriteSmallDisk(folder_ / "disk");
  fs::rename(folder_ / "disk" / "menu.dat", folder_ / "disk" / GetParam());
  const std::string menuFile = "disk/" + std::string(GetParam());
  Outcome outcome = Run("check " + menuFile);
  // The small disk's findings, of the folder: no refusal of the file as a disk.
  EXPECT_EQ(outcome.status, 1) << outcome.out << outcome.err;
  EXPECT_TRUE(outcome.out.starts_with("diskmag check: disk\n")) << outcome.out;
  outcome = Run("export " + menuFile + " exported");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(fs::exists(folder_ / "exported" / "catalogue.json"));
}

INSTANTIATE_TEST_SUITE_P(Names, DiskmagMenuFileTest,
                         ::testing::Values("menu.dat", "MENU.DAT", "Menu.Dat"));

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
  WriteSmallDisk(folder_ / "disk");
  const Outcome outcome = Run("--headless --time-limit 1 disk");
  EXPECT_EQ(outcome.status, 124);
  EXPECT_NE(outcome.err.find("time limit reached"), std::string::npos);
}

struct NoSdlCase {
  const char* name;
  std::string arguments;
  // Libraries of the modules the command does not use (the loader's names start so).
  std::vector<std::string> unused = {"libspeexdsp", "libpng", "libjpeg", "libnettle", "libarchive"};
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

// The dynamic loader names every file it opens (LD_DEBUG=files): SDL is not among them, nor
// the libraries of the other modules the command does not need.
TEST_P(DiskmagNoSdlTest, LoadsNoSdl) {
  const Outcome outcome = Run(GetParam().arguments, "LD_DEBUG=files");
  EXPECT_NE(outcome.err.find("libc.so"), std::string::npos) << "no loader record";
  EXPECT_EQ(outcome.err.find("SDL"), std::string::npos) << outcome.err;
  EXPECT_EQ(outcome.err.find("diskmag-window"), std::string::npos);
  for (const std::string& library : GetParam().unused) {
    EXPECT_EQ(outcome.err.find("file=" + library), std::string::npos) << library;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, DiskmagNoSdlTest,
    ::testing::Values(
        NoSdlCase{"Headless", "--headless --time-limit 0.5 disk"},
        NoSdlCase{"HeadlessDemoDisk", "--headless --time-limit 0.5"},
        NoSdlCase{"ViewHeadless", "view --headless --time-limit 0.5 disk/bild.pcx"},
        NoSdlCase{"Check", "check disk"},
        NoSdlCase{"Convert", "convert in.png out.pcx", {"libspeexdsp", "libnettle", "libarchive"}},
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
  EXPECT_NE(outcome.err.find("X11, DISPLAY=:7391: SDL says"), std::string::npos) << outcome.err;
}

TEST_F(DiskmagBinaryTest, ShellStartedInsideItsDiskRefusesToShootIntoIt) {
  WriteSmallDisk(folder_);
  std::ofstream(folder_ / "s.txt") << "wait 1s\nshot menu.png\nclose\n";
  const Outcome outcome = Run("--script s.txt");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("--shot-dir"), std::string::npos) << outcome.err;
  EXPECT_FALSE(fs::exists(folder_ / "menu.png"));
  EXPECT_EQ(Run("--script s.txt --shot-dir .").status, 0);  // named: the user's choice
  EXPECT_TRUE(fs::exists(folder_ / "menu.png"));
}

struct OutputFailureCase {
  const char* name;
  std::string arguments;
  std::string message;  // a part of the message on standard error
};

void PrintTo(const OutputFailureCase& c, std::ostream* os) { *os << c.name; }

class DiskmagOutputFailureTest : public DiskmagBinaryTest,
                                 public ::testing::WithParamInterface<OutputFailureCase> {};

// The program ends with 0 but what it was asked to write is lost: 74 and the path with the
// reason.
TEST_P(DiskmagOutputFailureTest, EndsWith74NamingThePathAndTheReason) {
  WriteSmallDisk(folder_ / "disk");
  std::ofstream(folder_ / "s.txt") << "wait 1s\nshot menu.png\nclose\n";
  std::ofstream(folder_ / "plain") << "a file, not a folder";
  const Outcome outcome = Run("--script s.txt " + GetParam().arguments + " disk");
  EXPECT_EQ(outcome.status, 74);
  EXPECT_NE(outcome.err.find(GetParam().message), std::string::npos) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, DiskmagOutputFailureTest,
    ::testing::Values(OutputFailureCase{"ShotFolderIsAFile", "--shot-dir plain/shots",
                                        "cannot write plain/shots/menu.png: Not a directory"},
                      OutputFailureCase{"WavOnAFullDevice", "--shot-dir . --wav /dev/full",
                                        "cannot write /dev/full: No space left on device"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiskmagBinaryTest, OutputFailureLeavesTheProgramsOwnCodeAlone) {
  WriteSmallDisk(folder_ / "disk");
  fs::remove(folder_ / "disk" / "bestmenu.pcx");  // the shell stops at its start
  const Outcome outcome = Run("--headless --time-limit 1 --wav /dev/full disk");
  EXPECT_NE(outcome.status, 0);
  EXPECT_NE(outcome.status, 74);
  EXPECT_NE(outcome.err.find("/dev/full"), std::string::npos) << outcome.err;
}

// Every file and link of `folder` (not followed) with its kind and contents, to see that nothing
// changed.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name == "out.txt" || name == "err.txt") continue;
    if (entry.is_symlink()) {
      entries[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      entries[name] = ReadText(entry.path());
    } else {
      entries[name] = entry.is_fifo() ? "pipe" : "other";
    }
  }
  return entries;
}

TEST_F(DiskmagBinaryTest, DemoDiskOverTheUsersFilesChangesNothingAndListsThem) {
  fs::create_directories(folder_ / "target");
  fs::create_directories(folder_ / "outside");
  std::ofstream(folder_ / "target" / "MENU.DAT") << "nMy own menu\r\n";
  std::ofstream(folder_ / "target" / "notes.txt") << "mine";
  std::ofstream(folder_ / "outside" / "victim") << "precious";
  fs::create_symlink(folder_ / "outside" / "victim", folder_ / "target" / "mod1.mod");
  fs::create_symlink(folder_ / "outside" / "nowhere", folder_ / "target" / "Mod2.Mod");
  ASSERT_EQ(::mkfifo((folder_ / "target" / "artikel.dat").c_str(), 0644), 0);
  const auto before = Snapshot(folder_ / "target");

  const Outcome outcome = Run("demo-disk target");
  EXPECT_EQ(outcome.status, 1);
  for (const char* listed :
       {"MENU.DAT (file)", "mod1.mod (link)", "Mod2.Mod (link)", "artikel.dat (named pipe)"})
    EXPECT_NE(outcome.err.find(listed), std::string::npos) << listed << "\n" << outcome.err;
  EXPECT_EQ(outcome.err.find("notes.txt"), std::string::npos);
  EXPECT_EQ(Snapshot(folder_ / "target"), before);
  EXPECT_EQ(ReadText(folder_ / "outside" / "victim"), "precious");
  EXPECT_FALSE(fs::exists(folder_ / "outside" / "nowhere"));
}

TEST_F(DiskmagBinaryTest, DemoDiskGoesIntoANewOrAnEmptyFolderAndAFolderOfOtherFiles) {
  fs::create_directories(folder_ / "empty");
  fs::create_directories(folder_ / "other");
  std::ofstream(folder_ / "other" / "notes.txt") << "mine";
  for (const char* target : {"new/nested", "empty", "other"}) {
    const Outcome outcome = Run(std::string("demo-disk ") + target);
    EXPECT_EQ(outcome.status, 0) << target << ": " << outcome.err;
    EXPECT_TRUE(fs::is_regular_file(folder_ / target / "menu.dat")) << target;
    EXPECT_EQ(Run(std::string("check ") + target).status, 0) << target;
  }
  EXPECT_EQ(ReadText(folder_ / "other" / "notes.txt"), "mine");
  EXPECT_EQ(Run("demo-disk empty").status, 1);  // a second time: all of it is in the way
}

}  // namespace
