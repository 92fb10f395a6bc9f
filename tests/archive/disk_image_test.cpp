// Disk images run by the diskmag binary as a user runs it: the demo disk copied by mcopy into
// images that mkfs.fat made in every geometry it fits, alone, inside a zip and in a folder of the
// image picked by --subdir, gives the same tour screens and music as its folder; the volume
// label names the disk; a damaged image ends with its line and the program's DOS error, and
// check lists the fault with its file; a file that is neither archive nor image is refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/diskmag_process.h"
#include "support/fat_image_fixture.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using support::ProcessOutcome;

class DiskImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(support::DiskmagBinary().empty());
    ASSERT_EQ(Run("demo-disk demo").status, 0);
  }

  ProcessOutcome Run(const std::string& arguments) {
    return support::RunInFolder(folder_.path(), "'" + support::DiskmagBinary() + "' " + arguments);
  }

  void Shell(const std::string& command) {
    ASSERT_EQ(std::system(("cd '" + folder_.path().string() + "' && " + command).c_str()), 0)
        << command;
  }

  // An image made by mkfs.fat with `options`, labelled AUSGABE 3, the demo disk copied into
  // `folder` of it ("" the root).
  void MakeImage(const std::string& name, const std::string& options, int kilobytes,
                 const std::string& folder = "") {
    Shell("mkfs.fat -C -n 'AUSGABE 3' " + options + " " + name + " " + std::to_string(kilobytes) +
          " >/dev/null");
    if (!folder.empty()) Shell("mmd -i " + name + " ::/" + folder);
    Shell("mcopy -i " + name + " demo/* ::/" + folder);
  }

  // The tour's screenshots and music from `arguments`, by file name.
  std::map<std::string, std::string> Tour(const std::string& arguments) {
    const fs::path shots = folder_.path() / ("shots-" + std::to_string(++tours_));
    fs::create_directories(shots);
    const ProcessOutcome outcome =
        Run("--headless --script " DISKMAG_SOURCE_DIR "/disk/tour.txt --shot-dir " +
            shots.string() + " --wav " + (shots / "music.wav").string() + " " + arguments);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    std::map<std::string, std::string> files;
    for (const auto& file : fs::directory_iterator(shots))
      files[file.path().filename().string()] = support::ReadText(file.path());
    return files;
  }

  const std::map<std::string, std::string>& FolderTour() {
    if (folderTour_.empty()) folderTour_ = Tour("demo");
    return folderTour_;
  }

  support::TempFolder folder_{"disk-image"};
  int tours_ = 0;
  std::map<std::string, std::string> folderTour_;
};

struct Geometry {
  const char* name;
  const char* mkfsOptions;
  int kilobytes;
};

// The demo disk (474 KB) fits from 720 KB on; the smaller floppies are read in the source's
// own tests.
const Geometry kGeometries[] = {
    {"Floppy720K", "", 720},   {"Floppy1200K", "", 1200},      {"Floppy1440K", "", 1440},
    {"Floppy2880K", "", 2880}, {"Fat16Of16M", "-F 16", 16384}, {"Fat16Of32M", "-F 16", 32768},
};

class DiskImageGeometryTest : public DiskImageTest,
                              public ::testing::WithParamInterface<Geometry> {};

TEST_P(DiskImageGeometryTest, TourGivesTheFoldersScreensAndMusic) {
  const std::map<std::string, std::string>& expected = FolderTour();
  ASSERT_GT(expected.size(), 20u);
  MakeImage("mag.img", GetParam().mkfsOptions, GetParam().kilobytes);
  EXPECT_EQ(Tour("mag.img"), expected);
  // The same image inside a zip that holds nothing else of a disk.
  Shell("mv mag.img DISK1.IMG && zip -q mag.zip DISK1.IMG");
  EXPECT_EQ(Tour("mag.zip"), expected);
}

INSTANTIATE_TEST_SUITE_P(Geometries, DiskImageGeometryTest, ::testing::ValuesIn(kGeometries),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiskImageTest, SubdirPicksAFolderInsideTheImageAloneAndInAZip) {
  MakeImage("issues.ima", "", 1440, "AUSGABE2");
  Shell("mmd -i issues.ima ::/AUSGABE1 && mcopy -i issues.ima demo/menu.dat ::/AUSGABE1/");
  EXPECT_EQ(Tour("--subdir ausgabe2 issues.ima"), FolderTour());
  Shell("zip -q issues.zip issues.ima");
  EXPECT_EQ(Tour("--subdir AUSGABE2 issues.zip"), FolderTour());
  const ProcessOutcome missing = Run("check --subdir AUSGABE9 issues.ima");
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("issues.ima cannot be opened as a disk: it has no folder AUSGABE9"),
            std::string::npos)
      << missing.err;
}

TEST_F(DiskImageTest, TheVolumeLabelNamesTheDiskInTheExport) {
  MakeImage("mag.vfd", "", 1440);
  ASSERT_EQ(Run("export mag.vfd site").status, 0);
  EXPECT_NE(support::ReadText(folder_.path() / "site" / "index.html").find("<h1>AUSGABE 3</h1>"),
            std::string::npos);
}

// An image made in code whose MENU.DAT chain loops: the run stops with run-time error 5 when
// the shell opens it, after a line that names the file and the fault; check lists it.
TEST_F(DiskImageTest, DamagedImageEndsWithItsLineAndTheDosError) {
  fixtures::FatImage image(fixtures::kFloppy360, false);
  const auto menu = image.AddFile(fixtures::kRoot, "MENU    DAT", std::string(3000, 'm'));
  image.SetFat(menu.first + 1, menu.first);
  support::WriteText(folder_.path() / "damaged.dsk",
                     std::string(image.bytes.begin(), image.bytes.end()));
  const ProcessOutcome run = Run("--headless --time-limit 1 damaged.dsk");
  EXPECT_EQ(run.status, 5);
  EXPECT_NE(run.err.find("MENU.DAT on the disk image is not read: its chain loops back to cluster"),
            std::string::npos)
      << run.err;
  const ProcessOutcome check = Run("check damaged.dsk");
  EXPECT_EQ(check.status, 1);
  EXPECT_NE(check.out.find("MENU.DAT: the disk image's file system is damaged here: its chain "
                           "loops back to cluster"),
            std::string::npos)
      << check.out;
}

TEST_F(DiskImageTest, AFileNeitherArchiveNorImageIsRefused) {
  // A picture, a text (which libarchive's mtree reader would take for an archive) and an empty
  // file.
  const std::map<std::string, std::string> files = {
      {"BILD.PCX", std::string(4000, '\x0A')}, {"NOTIZ.TXT", "hello\n"}, {"LEER.DAT", ""}};
  for (const auto& [name, bytes] : files) support::WriteText(folder_.path() / name, bytes);
  for (const std::string name : {"BILD.PCX", "NOTIZ.TXT", "LEER.DAT"}) {
    const ProcessOutcome run = Run("--headless " + name);
    EXPECT_EQ(run.status, 2) << name;
    EXPECT_NE(run.err.find(name + " cannot be opened as a disk: neither an archive nor a disk "
                                  "image diskmag can read"),
              std::string::npos)
        << run.err;
  }
}

}  // namespace
