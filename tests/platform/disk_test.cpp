// Name resolution on both kinds of disk: case and umlauts, separators, subfolders, the 8.3 rule
// and its clashes, the names that are refused (drives, absolute paths, ".." above the root,
// wildcards), the index and when it is listed again, and on a host folder the links: those that
// stay inside work, those that lead out, wherever they stand, find nothing, even while another
// process swaps them.

#include "platform/runtime/disk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "platform/runtime/host_folder_source.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;
using support::Bytes;
using support::ToBytes;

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

namespace {

// A unique folder "disk" with the given files (UTF-8 names), and the same files as a memory disk.
class TestDisk {
 public:
  explicit TestDisk(std::map<std::string, std::string> files) : files_(std::move(files)) {
    static int count = 0;
    base_ = fs::temp_directory_path() /
            ("diskmag-disk-names-" + std::to_string(::getpid()) + "-" + std::to_string(++count));
    fs::remove_all(base_);
    for (const auto& [name, text] : files_) {
      const fs::path path = Disk() / fs::path(std::u8string(name.begin(), name.end()));
      fs::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << text;
    }
  }
  ~TestDisk() { fs::remove_all(base_); }
  fs::path Disk() const { return base_ / "disk"; }
  fs::path Base() const { return base_; }

  void Mount(Kind kind) const {
    if (kind == Kind::Directory) return platform::MountDirectory(Disk());
    std::map<std::string, Bytes> files;
    for (const auto& [name, text] : files_) files[name] = ToBytes(text);
    platform::MountMemory(files);
  }

 private:
  fs::path base_;
  std::map<std::string, std::string> files_;
};

std::string Contents(std::string_view dosName) {
  platform::DiskLookup found = platform::ReadDiskFile(dosName);
  if (found.dosError != 0) return "error " + std::to_string(found.dosError);
  return std::string(found.bytes.begin(), found.bytes.end());
}

// The same three files, once under their 8.3 names and once under long host names.
const std::map<std::string, std::string> kShortNames = {
    {"TITELBIL.PCX", "titel"}, {"BILD", "bild"}, {"BILD.PCX", "bildpcx"}};
const std::map<std::string, std::string> kLongNames = {
    {"Titelbild.pcx", "titel"}, {"Bild.", "bild"}, {"Bild.pcx-Datei", "bildpcx"}};

struct MenuNameCase {
  const char* dosName;
  const char* contents;
};

void PrintTo(const MenuNameCase& c, std::ostream* out) { *out << '"' << c.dosName << '"'; }

const MenuNameCase kMenuNames[] = {
    {"TITELBILD.PCX", "titel"},  // "pTITELBILD" with ".PCX" added
    {"titelbil.pcx", "titel"},  {"Titelbild.Pcx", "titel"}, {"BILD.", "bild"},
    {"bild", "bild"},           {"BILD.PCXX", "bildpcx"},   {"bild.pcx", "bildpcx"},
    {"TITEL.PCX", "error 2"},
};

class MenuNames
    : public testing::TestWithParam<std::tuple<Kind, bool /*long names*/, MenuNameCase>> {};

TEST_P(MenuNames, OpenWhatDosOpens) {
  auto [kind, longNames, c] = GetParam();
  TestDisk disk(longNames ? kLongNames : kShortNames);
  disk.Mount(kind);
  EXPECT_EQ(Contents(c.dosName), c.contents);
}

INSTANTIATE_TEST_SUITE_P(Table, MenuNames,
                         testing::Combine(testing::Values(Kind::Memory, Kind::Directory),
                                          testing::Bool(), testing::ValuesIn(kMenuNames)));

class NameClashes : public testing::TestWithParam<Kind> {};

TEST_P(NameClashes, AnEightThreeNameWinsElseTheFirstInByteOrder) {
  TestDisk disk({{"TITELBILD.PCX", "long"},
                 {"titelbil.pcx", "short"},
                 {"Titelbild2.txt", "two"},
                 {"Titelbild1.txt", "one"},
                 {"sub/x.txt", "x"}});
  disk.Mount(GetParam());
  EXPECT_EQ(Contents("TITELBIL.PCX"), "short");
  EXPECT_EQ(Contents("TITELBILD.PCX"), "short");
  EXPECT_EQ(Contents("titelbil.txt"), "one");
  std::vector<std::string> listed;
  for (const platform::DiskName& name : platform::ListDiskNames())
    listed.push_back(name.hostName + (name.chosen ? " chosen" : "") +
                     (name.dosValid ? " valid" : ""));
  EXPECT_EQ(listed,
            (std::vector<std::string>{"TITELBILD.PCX", "Titelbild1.txt chosen", "Titelbild2.txt",
                                      "sub chosen valid", "titelbil.pcx chosen valid"}));
  ASSERT_EQ(platform::ListDiskNames("SUB").size(), 1u);
  EXPECT_TRUE(platform::ListDiskNames("nowhere").empty());
}

INSTANTIATE_TEST_SUITE_P(Both, NameClashes, testing::Values(Kind::Memory, Kind::Directory));

// A source that counts the listings of the one it wraps, with a change stamp the test sets.
class CountingSource : public platform::DiskSource {
 public:
  explicit CountingSource(std::unique_ptr<platform::DiskSource> inner, int* lists,
                          std::optional<std::uint64_t>* stamp)
      : inner_(std::move(inner)), lists_(lists), stamp_(stamp) {}
  std::shared_ptr<platform::DiskFolder> Root() override { return inner_->Root(); }
  std::vector<std::string> List(const platform::DiskFolder& folder) override {
    ++*lists_;
    return inner_->List(folder);
  }
  std::optional<std::uint64_t> ChangeStamp(const platform::DiskFolder&) override { return *stamp_; }
  platform::DiskNode Find(const platform::DiskFolder& folder,
                          const std::string& hostName) override {
    return inner_->Find(folder, hostName);
  }

 private:
  std::unique_ptr<platform::DiskSource> inner_;
  int* lists_;
  std::optional<std::uint64_t>* stamp_;
};

TEST(DiskIndex, AMissIsListedAgainOnlyWhenTheFolderChanged) {
  TestDisk disk(std::map<std::string, std::string>{{"menu.dat", "menu"}});
  int lists = 0;
  std::optional<std::uint64_t> stamp = 1;
  platform::MountSource(std::make_unique<CountingSource>(
      platform::MakeHostFolderSource(disk.Disk()), &lists, &stamp));
  EXPECT_EQ(Contents("menu.dat"), "menu");
  for (int i = 0; i < 100; ++i) EXPECT_EQ(Contents("missing.dat"), "error 2");
  EXPECT_EQ(Contents("menu.dat"), "menu");
  EXPECT_EQ(lists, 1);
  std::ofstream(disk.Disk() / "Neu.txt") << "new";
  EXPECT_EQ(Contents("neu.txt"), "error 2");  // the same stamp: the listing stands
  stamp = 2;
  EXPECT_EQ(Contents("neu.txt"), "new");
  EXPECT_EQ(lists, 2);
  stamp = std::nullopt;  // a stamp that cannot be trusted lists on every miss
  Contents("missing.dat");
  Contents("missing.dat");
  EXPECT_EQ(lists, 4);
}

TEST(DiskIndex, AFileAddedOrReplacedWhileMountedIsFound) {
  TestDisk disk({{"menu.dat", "menu"}, {"sub/a.txt", "a"}});
  platform::MountDirectory(disk.Disk());
  EXPECT_EQ(Contents("sub\\a.txt"), "a");
  EXPECT_EQ(Contents("neu.txt"), "error 2");
  std::ofstream(disk.Disk() / "neu.txt") << "new";
  fs::rename(disk.Disk() / "sub" / "a.txt", disk.Disk() / "sub" / "b.txt");
  std::ofstream(disk.Disk() / "sub" / "A.TXT") << "A";
  EXPECT_EQ(Contents("neu.txt"), "new");
  EXPECT_EQ(Contents("sub\\a.txt"), "A");
  EXPECT_EQ(Contents("sub\\b.txt"), "a");
}

// Links on a host disk. Beside the disk: a file, a folder and a pipe that it must not reach.
class DiskLinks : public testing::Test {
 protected:
  DiskLinks() : disk({{"menu.dat", "menu"}, {"sub/inner.txt", "inner"}}) {
    const fs::path base = disk.Base(), in = disk.Disk();
    std::ofstream(base / "outside.txt") << "outside";
    fs::create_directories(base / "outdir");
    std::ofstream(base / "outdir" / "x.txt") << "x";
    ::mkfifo((base / "outpipe").c_str(), 0600);
    ::mkfifo((in / "pipe").c_str(), 0600);
    const fs::path real = fs::canonical(in);
    const std::pair<const char*, fs::path> links[] = {
        {"escape.txt", base / "outside.txt"},
        {"rel.txt", "../outside.txt"},
        {"up", base},
        {"reldir", "../outdir"},
        {"zero", "/dev/zero"},
        {"outpipe", base / "outpipe"},
        {"chain", "escape.txt"},
        {"subup", "sub/../../outside.txt"},
        {"abs.dat", real / "menu.dat"},
        {"in.dat", "sub/inner.txt"},
        {"sub/back.dat", "../menu.dat"},
        {"subdir", "sub"},
        {"absdir", real / "sub"},
        {"loop", "loop"},
        {"dangling", "nothing.txt"},
        {"pipelink", "pipe"},
    };
    for (const auto& [name, target] : links) fs::create_symlink(target, in / name);
  }
  void SetUp() override { platform::MountDirectory(disk.Disk()); }
  TestDisk disk;
};

TEST_F(DiskLinks, LinksInsideWorkAndLinksOutFindNothing) {
  const std::pair<const char*, const char*> cases[] = {
      {"escape.txt", "error 2"},
      {"rel.txt", "error 2"},
      {"up\\outside.txt", "error 2"},
      {"up\\disk\\menu.dat", "error 2"},
      {"reldir\\x.txt", "error 2"},
      {"zero", "error 2"},
      {"outpipe", "error 2"},
      {"chain", "error 2"},
      {"subup", "error 2"},
      {"loop", "error 2"},
      {"dangling", "error 2"},
      {"abs.dat", "menu"},
      {"in.dat", "inner"},
      {"sub\\back.dat", "menu"},
      {"subdir\\inner.txt", "inner"},
      {"absdir\\back.dat", "menu"},
      {"subdir\\..\\menu.dat", "menu"},
      {"pipe", "error 5"},
      {"pipelink", "error 5"},
      {"subdir", "error 5"},
  };
  for (const auto& [dosName, expected] : cases) EXPECT_EQ(Contents(dosName), expected) << dosName;
}

TEST_F(DiskLinks, ASwappedLinkNeverReadsTheOutsideFile) {
  const std::string marker(512, 'M');
  std::ofstream(disk.Base() / "marker.bin", std::ios::binary) << marker;
  std::ofstream(disk.Disk() / "inside.pcx", std::ios::binary) << std::string(512, 'I');
  const fs::path link = disk.Disk() / "swap", next = disk.Disk() / "swap.next";
  fs::create_symlink("inside.pcx", link);
  std::atomic<bool> stop = false;
  std::thread swapper([&] {
    for (int i = 0; !stop; ++i) {
      const fs::path target = i % 2 ? fs::path("inside.pcx") : disk.Base() / "marker.bin";
      ::symlink(target.c_str(), next.c_str());
      ::rename(next.c_str(), link.c_str());
    }
  });
  int opened = 0;
  std::vector<std::uint8_t> bytes(512);
  for (int i = 0; i < 5000; ++i) {
    platform::DiskOpen found = platform::OpenDiskFile("SWAP");
    if (found.dosError != 0) continue;
    ++opened;
    bytes.assign(512, 0);
    found.file->ReadAt(0, bytes.data(), bytes.size());
    ASSERT_EQ(std::count(bytes.begin(), bytes.end(), 'M'), 0) << "an outside byte was read";
  }
  stop = true;
  swapper.join();
  EXPECT_GT(opened, 0);
}

}  // namespace
