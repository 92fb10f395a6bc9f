// Name resolution on both kinds of disk: case and umlauts, separators, subfolders, and the names
// that are refused (drives, absolute paths, ".." above the root, wildcards, links that leave).

#include "platform/runtime/disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

#include "dos_test_support.h"

namespace {

namespace fs = std::filesystem;
using dos_test::Bytes;
using dos_test::ToBytes;

// The files of the test disk: UTF-8 names as a host keeps them, contents naming the file.
const std::map<std::string, std::string> kFiles = {
    {"menu.dat", "menu"},      {"Bilder/Bild1.PCX", "bild1"}, {"Bilder/Tiefer/x.txt", "x"},
    {"Müller.txt", "mueller"}, {"ärger/Öl.dat", "oel"},       {"CASE.TXT", "upper"},
    {"case.txt", "lower"},
};

enum class Kind { Memory, Directory };

// A folder holding the disk folder "disk" and, beside it, a file the disk must not reach.
class DiskFolder {
 public:
  DiskFolder() {
    static int count = 0;
    base_ = fs::temp_directory_path() /
            ("diskmag-disk-test-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
    fs::remove_all(base_);
    for (const auto& [name, text] : kFiles)
      Write(fs::path(std::u8string(name.begin(), name.end())), text);
    std::ofstream(base_ / "outside.txt") << "outside";
  }
  ~DiskFolder() { fs::remove_all(base_); }
  fs::path Disk() const { return base_ / "disk"; }
  fs::path Base() const { return base_; }

  void Write(const fs::path& name, const std::string& text) const {
    fs::create_directories((Disk() / name).parent_path());
    std::ofstream(Disk() / name, std::ios::binary) << text;
  }

 private:
  fs::path base_;
};

void Mount(Kind kind, const DiskFolder& folder) {
  if (kind == Kind::Directory) return platform::MountDirectory(folder.Disk());
  std::map<std::string, Bytes> files;
  for (const auto& [name, text] : kFiles) files[name] = ToBytes(text);
  platform::MountMemory(files);
}

struct NameCase {
  std::string_view dosName;  // CP437 bytes
  int dosError;
  const char* contents;  // when found
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << '"' << c.dosName << '"'; }

class DiskNames : public testing::TestWithParam<std::tuple<Kind, NameCase>> {
 protected:
  static void SetUpTestSuite() { folder = new DiskFolder; }
  static void TearDownTestSuite() { delete folder; }
  static DiskFolder* folder;
};
DiskFolder* DiskNames::folder = nullptr;

TEST_P(DiskNames, Resolve) {
  auto [kind, c] = GetParam();
  Mount(kind, *folder);
  platform::DiskLookup found = platform::ReadDiskFile(c.dosName);
  EXPECT_EQ(found.dosError, c.dosError);
  if (c.dosError == 0) {
    EXPECT_EQ(found.bytes, ToBytes(c.contents));
  }
}

const NameCase kNameCases[] = {
    {"menu.dat", 0, "menu"},
    {"MENU.DAT", 0, "menu"},
    {"Menu.Dat", 0, "menu"},
    {"bilder\\bild1.pcx", 0, "bild1"},
    {"BILDER/BILD1.PCX", 0, "bild1"},
    {"bilder\\tiefer\\X.TXT", 0, "x"},
    {"m\x81ller.txt", 0, "mueller"},    // ü
    {"M\x9ALLER.TXT", 0, "mueller"},    // Ü
    {"\x84rger\\\x99l.dat", 0, "oel"},  // ä, Ö
    {"\x8ERGER\\\x94L.DAT", 0, "oel"},  // Ä, ö
    {"case.txt", 0, "upper"},           // of names differing in case only, the first in order
    {".\\menu.dat", 0, "menu"},
    {"bilder\\.\\bild1.pcx", 0, "bild1"},
    {"bilder\\..\\menu.dat", 0, "menu"},
    {std::string_view("menu.dat\0junk", 13), 0, "menu"},  // DOS sees the name up to its zero
    {"muller.txt", 2, ""},                                // an umlaut is not its base letter
    {"missing.dat", 2, ""},
    {"nodir\\x.txt", 3, ""},
    {"menu.dat\\x", 3, ""},
    {"bilder\\\\bild1.pcx", 3, ""},
    {"bilder", 5, ""},
    {"bilder\\tiefer", 5, ""},
    {"bilder\\", 2, ""},
    {"", 2, ""},
    {"C:menu.dat", 2, ""},
    {"a:\\menu.dat", 2, ""},
    {"\\menu.dat", 2, ""},
    {"/menu.dat", 2, ""},
    {"..\\outside.txt", 2, ""},
    {"..\\disk\\menu.dat", 2, ""},
    {"bilder\\..\\..\\outside.txt", 2, ""},
    {"*.dat", 2, ""},
    {"menu.da?", 2, ""},
};

INSTANTIATE_TEST_SUITE_P(Both, DiskNames,
                         testing::Combine(testing::Values(Kind::Memory, Kind::Directory),
                                          testing::ValuesIn(kNameCases)));

class HostFolderDisk : public testing::Test {
 protected:
  void SetUp() override { platform::MountDirectory(folder.Disk()); }
  DiskFolder folder;
};

TEST_F(HostFolderDisk, ALinkInsideTheDiskIsFollowed) {
  fs::create_symlink(folder.Disk() / "menu.dat", folder.Disk() / "link.dat");
  EXPECT_EQ(platform::ReadDiskFile("LINK.DAT").bytes, ToBytes("menu"));
}

TEST_F(HostFolderDisk, ALinkThatLeavesTheDiskNamesNoFile) {
  fs::create_symlink(folder.Base() / "outside.txt", folder.Disk() / "escape.txt");
  fs::create_directory_symlink(folder.Base(), folder.Disk() / "up");
  EXPECT_EQ(platform::ReadDiskFile("escape.txt").dosError, 2);
  EXPECT_EQ(platform::ReadDiskFile("up\\outside.txt").dosError, 2);
}

TEST_F(HostFolderDisk, ADeviceOrPipeIsNotOpened) {
  ASSERT_EQ(::mkfifo((folder.Disk() / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(platform::ReadDiskFile("pipe").dosError, 5);
}

TEST_F(HostFolderDisk, AFileBeyondThe32BitPositionsIsRefused) {
  folder.Write("huge.dat", "");
  fs::resize_file(folder.Disk() / "huge.dat", std::uintmax_t(1) << 31);  // sparse: costs nothing
  EXPECT_EQ(platform::ReadDiskFile("huge.dat").dosError, 5);
}

TEST_F(HostFolderDisk, MountedFolderIsTheDiskFolder) {
  EXPECT_EQ(platform::MountedFolder(), fs::weakly_canonical(folder.Disk()));
  platform::MountMemory({});
  EXPECT_TRUE(platform::MountedFolder().empty());
}

// Every file name and content under the folder.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string& contents = tree[entry.path().string()];
    if (entry.is_regular_file()) {
      std::ifstream in(entry.path(), std::ios::binary);
      contents.assign(std::istreambuf_iterator<char>(in), {});
    }
  }
  return tree;
}

TEST_F(HostFolderDisk, LookupsNeverChangeTheFolder) {
  auto before = Snapshot(folder.Base());
  for (const NameCase& c : kNameCases) platform::ReadDiskFile(c.dosName);
  EXPECT_EQ(Snapshot(folder.Base()), before);
}

}  // namespace
