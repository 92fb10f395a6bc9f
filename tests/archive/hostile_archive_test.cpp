// Hostile archives mounted by the archive source itself: names too deep or too long, entries
// that expand too far in formats read through, long link targets, "./" entries, cpio's hard
// links, duplicate names, damaged entries found when read, and a rename over the archive after
// the mount. Each case asserts the outcome; bench/hostile_archives.sh measures time and memory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_fixture.h"
#include "archive/archive_source.h"

namespace {

namespace fs = std::filesystem;
using fixtures::ArchiveEntry;
using fixtures::ArchiveFormat;
using fixtures::File;

const ArchiveFormat kTar{"tar", archive_write_set_format_pax_restricted, fixtures::NoFilter,
                         nullptr};
const ArchiveFormat kTarGz{"tar.gz", archive_write_set_format_pax_restricted,
                           archive_write_add_filter_gzip, nullptr};
const ArchiveFormat kTarBz2{"tar.bz2", archive_write_set_format_pax_restricted,
                            archive_write_add_filter_bzip2, nullptr};
const ArchiveFormat kTarXz{"tar.xz", archive_write_set_format_pax_restricted,
                           archive_write_add_filter_xz, nullptr};
const ArchiveFormat kCpio{"cpio", archive_write_set_format_cpio_newc, fixtures::NoFilter, nullptr};
// Stored without compression, so a file's data stands in the archive byte for byte;
// ZipEntryDamageIsFoundWhenRead searches for it there.
const ArchiveFormat kZip{"zip", archive_write_set_format_zip, fixtures::NoFilter,
                         "zip:compression=store"};

// The bytes of a file of the mounted disk by its host path, nullopt when it cannot be opened.
std::optional<std::string> ReadEntry(platform::DiskSource& source, const std::string& path) {
  std::shared_ptr<platform::DiskFolder> folder = source.Root();
  std::string rest = path;
  // Goes down one folder per slash: for "SUB/A.TXT" it finds SUB, takes its folder, and leaves
  // "A.TXT" for the lookup after the loop. A part that is missing or is a file ends the walk with
  // nullopt.
  for (std::size_t slash; (slash = rest.find('/')) != std::string::npos;) {
    const platform::DiskNode node = source.Find(*folder, rest.substr(0, slash));
    if (node.kind != platform::DiskNodeKind::Folder) return std::nullopt;
    folder = node.folder;
    rest = rest.substr(slash + 1);
  }
  const platform::DiskNode node = source.Find(*folder, rest);
  if (node.kind != platform::DiskNodeKind::File) return std::nullopt;
  const std::unique_ptr<platform::DiskFileReader> reader = node.open();
  // A refused open gives nullopt, which the cases can tell from a file that opens and is empty.
  if (reader == nullptr) return std::nullopt;
  std::string bytes(reader->SizeBytes(), '\0');
  // Cut to the number of bytes ReadAt delivered, so a short read shows up as a shorter text and
  // not as zeros at the end.
  bytes.resize(reader->ReadAt(0, reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
  return bytes;
}

std::string Repeated(const std::string& part, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += part;
  return text;
}

ArchiveEntry Symlink(std::string path, std::string target) {
  ArchiveEntry entry = File(std::move(path), "");
  entry.type = AE_IFLNK;
  entry.link = std::move(target);
  return entry;
}

ArchiveEntry Folder(std::string path) {
  ArchiveEntry entry = File(std::move(path), "");
  entry.type = AE_IFDIR;
  return entry;
}

// Two entries of the same inode with a link count of 2 are how cpio expresses a hard link: neither
// names the other, and each brings its own bytes, possibly none.
ArchiveEntry Linked(std::string path, std::string bytes, la_int64_t inode) {
  ArchiveEntry entry = File(std::move(path), std::move(bytes));
  entry.linkCount = 2;
  entry.inode = inode;
  return entry;
}

// The tar form of a hard link: no data, only the path of the entry that has it.
ArchiveEntry HardLink(std::string path, std::string target) {
  ArchiveEntry entry = File(std::move(path), "");
  entry.hardlink = std::move(target);
  return entry;
}

struct Read {
  std::string path;
  std::optional<std::string> bytes;  // nullopt: the open is refused
};

struct HostileCase {
  const char* name;
  ArchiveFormat format;
  // A function, so the large entry lists are built only when their case runs.
  std::vector<ArchiveEntry> (*entries)();
  const char* mountError;  // a part of the mount's error; "" when it mounts
  // How many names the mount must report as unreachable.
  std::size_t unreachable;
  std::vector<std::string> duplicates;
  std::vector<Read> reads;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

// A hundred files, each 2,000 folders deep, with paths of just over 4,000 characters. All of them
// count as unreachable, while the file at the root stays readable.
std::vector<ArchiveEntry> DeepNames() {
  std::vector<ArchiveEntry> entries{File("LIESMICH.TXT", "hallo")};
  for (int i = 0; i < 100; ++i)
    entries.push_back(File(Repeated("a/", 2000) + std::to_string(i), "x"));
  return entries;
}
// Folders ORDNER01/ORDNER02/… `count` deep.
std::string Folders(int count) {
  std::string path;
  // Each part has nine characters with its slash, as long as `count` is below 10; from ORDNER010
  // on the names would outgrow eight characters.
  for (int i = 1; i <= count; ++i) path += "ORDNER0" + std::to_string(i) + "/";
  return path;
}
// A DOS path of 59 characters and one of 68 (menu.dat keeps the disk at the root).
std::vector<ArchiveEntry> BeyondDosPaths() {
  // 6 × 9 + 5 = 59 characters for B.TXT and 7 × 9 + 5 = 68 for A.TXT, one on each side of the 64
  // that a DOS path may have.
  return {File("menu.dat", ""), File(Folders(6) + "B.TXT", "erreichbar"),
          File(Folders(7) + "A.TXT", "zu tief")};
}
std::vector<ArchiveEntry> LongName() {
  return {File("LIESMICH.TXT", "hallo"), File(std::string(120'000, 'n'), "x")};
}
std::vector<ArchiveEntry> ExpandsTooFar() {
  return {File("LIESMICH.TXT", "hallo"), File("BOMB.TXT", std::string(64 << 20, '\0'))};
}
// Each long target has 64,000 characters of "./" before the name. It leads to the same file as
// NEAR.TXT's target, yet only the short one is followed; the 200 others are reported as
// unreachable.
std::vector<ArchiveEntry> LongLinkTargets() {
  std::vector<ArchiveEntry> entries{File("LIESMICH.TXT", "hallo")};
  for (int i = 0; i < 200; ++i)
    entries.push_back(Symlink("L" + std::to_string(i), Repeated("./", 32'000) + "LIESMICH.TXT"));
  entries.push_back(Symlink("NEAR.TXT", "./LIESMICH.TXT"));
  return entries;
}
// The root itself appears twice, as "./" and as ".". Neither may count as unreachable or as a
// duplicate, and the files are found without the "./" in front.
std::vector<ArchiveEntry> DotSlashEntries() {
  return {Folder("./"), Folder("."), File("./LIESMICH.TXT", "hallo"), Folder("./SUB/"),
          File("./SUB/A.TXT", "a")};
}
// In this format the data comes with the last name of a link group, so ERST.TXT is stored empty
// and must still read as "geteilt".
std::vector<ArchiveEntry> CpioHardLinks() {
  return {Linked("ERST.TXT", "", 7), Linked("ZWEIT.TXT", "geteilt", 7)};
}
// MENU.DAT makes DISK the disk, so the cases read ZWEIT.TXT without the folder. RAUS.TXT links to
// a file beside that folder, outside the disk, and is the one unreachable entry.
std::vector<ArchiveEntry> TarHardLinks() {
  return {File("DISK/MENU.DAT", "m"), File("DISK/ERST.TXT", "geteilt"),
          HardLink("DISK/ZWEIT.TXT", "DISK/ERST.TXT"), File("AUSSEN.TXT", "aussen"),
          HardLink("DISK/RAUS.TXT", "AUSSEN.TXT")};
}
// GNU tar stores a file given twice as a hard link to its own name.
std::vector<ArchiveEntry> GivenTwice() {
  // Both paths mean the same file. The link must not replace the data with a reference to itself,
  // and it doesn't count as a duplicate.
  return {File("./A.TXT", "eins"), HardLink("A.TXT", "./A.TXT")};
}
// A.TXT is reported once and its last version is read; a folder stored twice is no duplicate.
std::vector<ArchiveEntry> Duplicates() {
  return {File("A.TXT", "eins"), File("A.TXT", "zwei"), Folder("SUB/"), Folder("SUB/")};
}

// Where a mount error is expected the test returns after checking it, so the remaining fields of
// such a row have no effect.
const HostileCase kCases[] = {
    {"DeepNames", kTarXz, DeepNames, "", 100, {}, {{"LIESMICH.TXT", "hallo"}}},
    {"LongName", kTar, LongName, "", 1, {}, {{"LIESMICH.TXT", "hallo"}}},
    {"BeyondSixtyFourDosCharacters",
     kTar,
     BeyondDosPaths,
     "",
     1,
     {},
     {{Folders(6) + "B.TXT", "erreichbar"}, {Folders(7) + "A.TXT", std::nullopt}}},
    {"RefusedEntryInTarBz2", kTarBz2, ExpandsTooFar, "expands to more than", 0, {}, {}},
    {"RefusedEntryInTarXz", kTarXz, ExpandsTooFar, "expands to more than", 0, {}, {}},
    {"LongLinkTargets",
     kTarXz,
     LongLinkTargets,
     "",
     200,
     {},
     {{"NEAR.TXT", "hallo"}, {"L0", std::nullopt}}},
    {"DotSlashEntries",
     kTarGz,
     DotSlashEntries,
     "",
     0,
     {},
     {{"LIESMICH.TXT", "hallo"}, {"SUB/A.TXT", "a"}}},
    {"CpioNewcHardLinks",
     kCpio,
     CpioHardLinks,
     "",
     0,
     {},
     {{"ERST.TXT", "geteilt"}, {"ZWEIT.TXT", "geteilt"}}},
    {"HardLinksInsideAndOut",
     kTar,
     TarHardLinks,
     "",
     1,
     {},
     {{"ZWEIT.TXT", "geteilt"}, {"RAUS.TXT", std::nullopt}}},
    {"Duplicates", kTar, Duplicates, "", 0, {"A.TXT"}, {{"A.TXT", "zwei"}}},
    {"AFileGivenTwiceToTar", kTar, GivenTwice, "", 0, {}, {{"A.TXT", "eins"}}},
};

class HostileArchive : public testing::TestWithParam<HostileCase> {
 protected:
  void SetUp() override {
    archive_ = fs::temp_directory_path() /
               ("diskmag-hostile-" + std::to_string(::getpid()) + "-" + GetParam().name);
  }
  // Also fine when the archive was never written: removing a missing file only returns false.
  void TearDown() override { fs::remove(archive_); }
  fs::path archive_;
};

TEST_P(HostileArchive, MountsWithinItsBoundsAndReadsWhatItHolds) {
  const HostileCase& c = GetParam();
  ASSERT_TRUE(fixtures::WriteArchive(archive_, c.format, c.entries()));
  disk_archive::ArchiveMount mount = disk_archive::MountArchive(archive_, "", false);
  if (*c.mountError != '\0') {
    EXPECT_EQ(mount.source, nullptr);
    EXPECT_NE(mount.error.find(c.mountError), std::string::npos) << mount.error;
    return;
  }
  ASSERT_NE(mount.source, nullptr) << mount.error;
  EXPECT_EQ(mount.unreachable.size(), c.unreachable);
  // The reported names are shortened: LongName's entry has 120,000 characters, and its report may
  // have 120 at most.
  for (const std::string& name : mount.unreachable) EXPECT_LE(name.size(), 120u) << name;
  EXPECT_EQ(mount.duplicates, c.duplicates);
  for (const Read& read : c.reads) {
    SCOPED_TRACE(read.path);
    // Compares optionals, so an expected nullopt passes only when the file can't be opened.
    EXPECT_EQ(ReadEntry(*mount.source, read.path), read.bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileArchive, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ArchiveSourceTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() / ("diskmag-archive-source-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

// A file renamed over the archive after the mount is never read: every pass goes through the
// descriptor of the mount.
TEST_F(ArchiveSourceTest, ARenameOverTheArchiveIsNeverRead) {
  const fs::path archive = folder_ / "mag.zip";
  const fs::path other = folder_ / "other.zip";
  // Both texts have eight bytes, so positions and sizes from the mount would fit the other archive
  // as well; only the content tells which file was read.
  ASSERT_TRUE(fixtures::WriteArchive(archive, kZip, {File("A.TXT", "original")}));
  ASSERT_TRUE(fixtures::WriteArchive(other, kZip, {File("A.TXT", "replaced")}));
  disk_archive::ArchiveMount mount = disk_archive::MountArchive(archive, "", false);
  ASSERT_NE(mount.source, nullptr) << mount.error;
  // On POSIX the rename changes only what the name leads to; an open descriptor stays on the old
  // file.
  fs::rename(other, archive);
  EXPECT_EQ(ReadEntry(*mount.source, "A.TXT"), "original");
}

// A zip is only listed at the mount: an entry's damage is found when it is read, and by a mount
// that reads every entry (check's).
TEST_F(ArchiveSourceTest, ZipEntryDamageIsFoundWhenRead) {
  const fs::path archive = folder_ / "damaged.zip";
  ASSERT_TRUE(fixtures::WriteArchive(
      archive, kZip, {File("GUT.TXT", "heile Daten"), File("KAPUTT.TXT", "Daten mit Fehler")}));
  std::string bytes;
  {
    // The inner block closes the stream before the same file is truncated and rewritten below.
    std::ifstream in(archive, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  const std::size_t data = bytes.find("Daten mit Fehler");
  ASSERT_NE(data, std::string::npos);
  // One changed byte leaves every size and offset valid, so the listing still works; only the
  // checksum stored for the entry no longer matches its data.
  bytes[data] = 'X';
  std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;

  disk_archive::ArchiveMount listed = disk_archive::MountArchive(archive, "", false);
  ASSERT_NE(listed.source, nullptr) << listed.error;
  // The mount without reading has nothing to report yet; the damage appears two lines below, when
  // KAPUTT.TXT is read.
  EXPECT_TRUE(listed.damaged.empty());
  EXPECT_EQ(ReadEntry(*listed.source, "GUT.TXT"), "heile Daten");
  EXPECT_EQ(ReadEntry(*listed.source, "KAPUTT.TXT"), std::nullopt);

  // With true the mount reads the entries too. It still succeeds, and lists the damaged file
  // instead of failing as a whole.
  disk_archive::ArchiveMount checked = disk_archive::MountArchive(archive, "", true);
  ASSERT_NE(checked.source, nullptr) << checked.error;
  ASSERT_EQ(checked.damaged.size(), 1u);
  EXPECT_TRUE(checked.damaged.front().starts_with("KAPUTT.TXT")) << checked.damaged.front();
  EXPECT_EQ(checked.damaged.front().find('\n'), std::string::npos) << "one line";
}

}  // namespace
