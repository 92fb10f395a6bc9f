// The window's chooser of disks on a folder made here: the recent disks first, then the folder's
// disks, archives and subfolders by name, walked with keys and clicks.

#include "host/common/disk_chooser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Key = host::DiskChooser::Key;

// disks/: Aprilheft/ (a disk), bilder/ (a folder with a disk inside), heft.zip, and what the
// walk leaves out: .versteckt/, notes.txt.
class DiskChooserTest : public ::testing::Test {
 protected:
  DiskChooserTest() {
    for (const char* folder : {"Aprilheft", "bilder/Innen", ".versteckt"})
      fs::create_directories(disks / folder);
    for (const char* file : {"Aprilheft/MENU.DAT", "bilder/Innen/menu.dat", "heft.zip", "notes.txt",
                             ".versteckt/menu.dat"})
      std::ofstream(disks / file) << "x";
    fs::create_directories(recentDisk);
  }

  host::DiskChooser::Outcome Press(host::DiskChooser& chooser, std::vector<Key> keys) {
    host::DiskChooser::Outcome outcome;
    for (Key key : keys) outcome = chooser.Press(key);
    return outcome;
  }

  support::TempFolder folder{"disk-chooser"};
  fs::path disks = folder.path() / "disks";
  fs::path recentDisk = folder.path() / "elsewhere" / "Maerz";
};

TEST_F(DiskChooserTest, EnterOpensTheDiskOpenedLast) {
  host::DiskChooser chooser({folder.path() / "gone", recentDisk}, disks);
  const host::DiskChooser::Outcome outcome = chooser.Press(Key::Enter);
  EXPECT_FALSE(outcome.close);
  EXPECT_EQ(outcome.disk, recentDisk);  // the one that is gone is left out
}

// Below the recent disks: "..", then Aprilheft, bilder, heft.zip; the hidden folder and the text
// file are not there (End lands on the archive).
TEST_F(DiskChooserTest, TheFolderListsDisksArchivesAndFoldersByName) {
  host::DiskChooser chooser({recentDisk}, disks);
  EXPECT_EQ(Press(chooser, {Key::Down, Key::Down, Key::Enter}).disk, disks / "Aprilheft");
  host::DiskChooser again({recentDisk}, disks);
  EXPECT_EQ(Press(again, {Key::End, Key::Enter}).disk, disks / "heft.zip");
  host::DiskChooser paged({recentDisk}, disks);
  EXPECT_EQ(Press(paged, {Key::PageDown, Key::PageDown, Key::Enter}).disk, disks / "heft.zip");
}

// Enter goes into a folder that is no disk, Right into a disk's folder too (whose own disk is
// then the first line), Backspace back up with the folder left selected.
TEST_F(DiskChooserTest, WalksIntoFoldersAndBackUp) {
  host::DiskChooser chooser({}, disks);
  EXPECT_EQ(Press(chooser, {Key::Down, Key::Down, Key::Enter}).disk, fs::path());
  EXPECT_EQ(chooser.folder(), disks / "bilder");
  EXPECT_EQ(Press(chooser, {Key::Down, Key::Enter}).disk, disks / "bilder" / "Innen");

  EXPECT_EQ(Press(chooser, {Key::Into}).disk, fs::path());
  EXPECT_EQ(chooser.folder(), disks / "bilder" / "Innen");
  EXPECT_EQ(Press(chooser, {Key::Down, Key::Enter}).disk, disks / "bilder" / "Innen");

  Press(chooser, {Key::Back, Key::Back});
  EXPECT_EQ(chooser.folder(), disks);
  EXPECT_EQ(Press(chooser, {Key::Down, Key::Enter}).disk, disks / "heft.zip");
}

TEST_F(DiskChooserTest, EscClosesAndLettersJumpToNames) {
  host::DiskChooser chooser({recentDisk}, disks);
  EXPECT_TRUE(chooser.Press(Key::Close).close);
  chooser.Type('H');
  EXPECT_EQ(chooser.Press(Key::Enter).disk, disks / "heft.zip");
}

// A click on a line chooses it as Enter does; the title and the box's edge choose nothing. The
// lines are where Draw put them, on a 640×480 and a 320×200 screen.
TEST_F(DiskChooserTest, AClickChoosesTheLineUnderIt) {
  for (const auto& [width, height, rowHeight] : {std::tuple{640, 480, 10}, {320, 200, 8}}) {
    host::DiskChooser chooser({recentDisk}, disks);
    platform::Frame frame{width, height, std::vector<std::uint32_t>(std::size_t(width) * height)};
    chooser.Draw(frame);
    // Box 4 pixels in, text 4 more: the title, a blank line, "Opened last:", the recent disk.
    const int firstLine = 8 + 2 * rowHeight;
    EXPECT_EQ(chooser.Click(100, 8).disk, fs::path()) << width;
    EXPECT_EQ(chooser.Click(100, firstLine + rowHeight + 1).disk, recentDisk) << width;
    // "Opened last:", Maerz, a blank, "In …:", "..", Aprilheft.
    EXPECT_EQ(chooser.Click(100, firstLine + 5 * rowHeight + 1).disk, disks / "Aprilheft") << width;
    EXPECT_EQ(chooser.Click(1, firstLine + 5 * rowHeight + 1).disk, fs::path()) << width;
    EXPECT_NE(frame.pixels[std::size_t(20) * width + 20], 0u) << width;  // the box is drawn
  }
}

// Where the desktop has a file chooser, its lines come after the recent disks: a folder, then an
// archive or image; without folders (an older portal) only the second.
TEST_F(DiskChooserTest, TheDesktopsLinesAskItsFileChooser) {
  using Ask = host::DiskChooser::Ask;
  host::DiskChooser chooser({recentDisk}, disks, {true, true});
  EXPECT_EQ(Press(chooser, {Key::Down, Key::Enter}).ask, Ask::Folder);
  EXPECT_EQ(Press(chooser, {Key::Down, Key::Enter}).ask, Ask::File);
  Press(chooser, {Key::Down, Key::Enter});  // then the folder's "../"
  EXPECT_EQ(chooser.folder(), disks.parent_path());
  host::DiskChooser older({}, disks, {false, true});
  EXPECT_EQ(older.Press(Key::Enter).ask, Ask::File);
}

TEST_F(DiskChooserTest, StartsWhereTheLastDiskLies) {
  EXPECT_EQ(host::ChooserStartFolder({folder.path() / "gone", recentDisk}),
            recentDisk.parent_path());
}

}  // namespace
