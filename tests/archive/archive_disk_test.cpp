// Disks inside archives, run by the diskmag binary as a user runs it: the demo disk's tour gives
// the same screenshots and music from every archive format as from its folder, names without
// the UTF-8 flag are code page 437 under any locale, and hostile archives end with their message
// and status, with nothing written anywhere.

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "archive/archive_fixture.h"
#include "support/diskmag_process.h"

namespace {

namespace fs = std::filesystem;

using Outcome = support::ProcessOutcome;
using support::ReadText;

using fixtures::ArchiveEntry;
using fixtures::File;
using fixtures::NoFilter;
using Format = fixtures::ArchiveFormat;

ArchiveEntry Typed(std::string path, unsigned type, std::string link = "") {
  ArchiveEntry entry = File(std::move(path), "");
  entry.type = type;
  entry.link = std::move(link);
  return entry;
}

ArchiveEntry HardLinked(std::string path, std::string target) {
  ArchiveEntry entry = File(std::move(path), "");
  entry.hardlink = std::move(target);
  return entry;
}

void WriteOrFail(const fs::path& path, const Format& format,
                 const std::vector<ArchiveEntry>& entries, const char* passphrase = nullptr) {
  ASSERT_TRUE(fixtures::WriteArchive(path, format, entries, passphrase));
}

class ArchiveDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    binary_ = support::DiskmagBinary();
    ASSERT_FALSE(binary_.empty());
    const std::string name = std::string("diskmag-archive-") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name();
    root_ = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    ASSERT_EQ(Run({"demo-disk", (root_ / "folder").string()}).status, 0);
    for (const auto& file : fs::directory_iterator(root_ / "folder"))
      demo_.push_back(File(file.path().filename().string(), ReadText(file.path())));
  }
  void TearDown() override { fs::remove_all(root_); }

  Outcome Run(const std::vector<std::string>& args, const std::string& environment = "") {
    std::string command = environment + " '" + binary_ + "'";
    for (const std::string& arg : args) command += " '" + arg + "'";
    return support::RunInFolder(root_, command);
  }

  // The tour's screenshots and music from `disk`, by file name.
  std::map<std::string, std::string> Tour(const fs::path& disk,
                                          const std::string& environment = "") {
    const fs::path shots = root_ / ("shots-" + disk.filename().string());
    fs::create_directories(shots);
    const Outcome outcome =
        Run({"--headless", "--script", DISKMAG_SOURCE_DIR "/disk/tour.txt", "--shot-dir",
             shots.string(), "--wav", (shots / "music.wav").string(), disk.string()},
            environment);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    std::map<std::string, std::string> files;
    for (const auto& file : fs::directory_iterator(shots))
      files[file.path().filename().string()] = ReadText(file.path());
    return files;
  }

  std::vector<ArchiveEntry> DemoIn(const std::string& folder) const {
    std::vector<ArchiveEntry> entries;
    for (const ArchiveEntry& file : demo_) entries.push_back(File(folder + file.path, file.bytes));
    return entries;
  }

  std::string binary_;
  fs::path root_;
  std::vector<ArchiveEntry> demo_;
};

const Format kFormats[] = {
    {"zip-stored", archive_write_set_format_zip, NoFilter, "zip:compression=store"},
    {"zip-deflated-cp437", archive_write_set_format_zip, NoFilter, "zip:hdrcharset=CP437"},
    {"7z", archive_write_set_format_7zip, NoFilter, nullptr},
    {"tar.gz", archive_write_set_format_pax_restricted, archive_write_add_filter_gzip, nullptr},
    {"tar.bz2", archive_write_set_format_pax_restricted, archive_write_add_filter_bzip2, nullptr},
    {"tar.xz", archive_write_set_format_pax_restricted, archive_write_add_filter_xz, nullptr},
    {"cpio", archive_write_set_format_cpio_newc, NoFilter, nullptr},
    {"iso", archive_write_set_format_iso9660, NoFilter, "iso9660:rockridge"},
};

TEST_F(ArchiveDiskTest, TourGivesTheFoldersScreensAndMusicFromEveryFormat) {
  const std::map<std::string, std::string> expected = Tour(root_ / "folder");
  ASSERT_GT(expected.size(), 20u);
  // A folder disk never loads libarchive.
  const Outcome folderRun =
      Run({"--headless", "--time-limit", "0", (root_ / "folder").string()}, "LD_DEBUG=files");
  EXPECT_EQ(folderRun.err.find("libarchive"), std::string::npos);
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.name);
    const fs::path archive = root_ / (std::string("mag.") + format.name);
    WriteOrFail(archive, format, DemoIn(""));
    EXPECT_EQ(Tour(archive), expected);
  }
}

TEST_F(ArchiveDiskTest, CabinetFromGcabAndADiskInItsOnlyFolder) {
  const std::map<std::string, std::string> expected = Tour(root_ / "folder");
  const fs::path cab = root_ / "mag.cab";
  const std::string command =
      "cd '" + (root_ / "folder").string() + "' && gcab -cz '" + cab.string() + "' * >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(Tour(cab), expected);
  const fs::path nested = root_ / "nested.zip";
  WriteOrFail(nested, kFormats[1], DemoIn("AUSGABE1/"));
  EXPECT_EQ(Tour(nested), expected);
}

TEST_F(ArchiveDiskTest, NamesWithoutTheUtf8FlagAreCodePage437UnderAnyLocale) {
  std::vector<ArchiveEntry> entries = DemoIn("");
  entries.push_back(File("ÜBER.TXT", "Über die Ausgabe\r\n"));
  const fs::path archive = root_ / "umlaut.zip";
  WriteOrFail(archive, kFormats[1], entries);
  const std::string stored = ReadText(archive);
  ASSERT_NE(stored.find("\x9A"
                        "BER.TXT"),
            std::string::npos)
      << "the name is not stored as CP437";
  for (const char* locale : {"LANG=C LC_ALL=C", "LANG=C.UTF-8 LC_ALL=C.UTF-8"}) {
    SCOPED_TRACE(locale);
    const Outcome shown = Run({"view", "--headless", "--time-limit", "1", "--kind", "g", "--from",
                               archive.string(), "ÜBER.TXT"},
                              locale);
    EXPECT_EQ(shown.status, 124) << shown.err;  // shown until the time limit, not stopped
    EXPECT_EQ(shown.err.find("Runtime error"), std::string::npos) << shown.err;
  }
}

// Info-ZIP on Unix stores the host's UTF-8 names without the UTF-8 flag; they are read as UTF-8
// all the same, in a subfolder too.
TEST_F(ArchiveDiskTest, UnixZipNamesWithoutTheUtf8FlagAreUtf8) {
  const fs::path folder = root_ / "unix";
  fs::copy(root_ / "folder", folder);
  fs::create_directories(folder / "Bi");
  std::ofstream(folder / "Bi" / "Grüße aus Köln.txt", std::ios::binary) << "Grüße\r\n";
  const fs::path archive = root_ / "unix.zip";
  const std::string command =
      "cd '" + folder.string() + "' && LANG=C.UTF-8 zip -q -r '" + archive.string() + "' .";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string stored = ReadText(archive);
  ASSERT_NE(stored.find("Gr\xC3\xBC\xC3\x9F"
                        "e aus K\xC3\xB6ln.txt"),
            std::string::npos)
      << "the name is not stored as the host's UTF-8";
  for (const char* locale : {"LANG=C LC_ALL=C", "LANG=C.UTF-8 LC_ALL=C.UTF-8"}) {
    SCOPED_TRACE(locale);
    const Outcome shown = Run({"view", "--headless", "--time-limit", "1", "--kind", "g", "--from",
                               archive.string(), "BI\\GRÜßEAUS.TXT"},
                              locale);
    EXPECT_EQ(shown.status, 124) << shown.err << shown.out;
  }
}

struct HostileCase {
  const char* name;
  ArchiveEntry extra;  // beside the demo disk at the root
  int checkStatus;
  const char* reported;  // in check's report
};

// Entries that no name may reach: the shell runs on the rest of the disk as usual, check names
// them, and nothing appears outside the test's folder.
TEST_F(ArchiveDiskTest, UnreachableEntriesAreReportedAndWriteNothing) {
  const HostileCase cases[] = {
      {"dotdot", File("../ESCAPE.TXT", "x"), 1, "../ESCAPE.TXT"},
      {"absolute", File("/tmp/ESCAPE.TXT", "x"), 1, "/tmp/ESCAPE.TXT"},
      {"link-out", Typed("OUT.PCX", AE_IFLNK, "../../etc/passwd"), 1, "OUT.PCX"},
      {"device", Typed("NULL", AE_IFCHR), 1, "NULL"},
      {"hard-link-out", HardLinked("PASSWD.TXT", "../../etc/passwd"), 1, "PASSWD.TXT"},
      {"duplicate", File("LIESMICH.TXT", "noch einmal\r\n"), 0,
       "note: LIESMICH.TXT: stored more than once in the archive; the last one is read"},
  };
  const auto listing = [this] {
    std::vector<std::string> names;
    for (const auto& file : fs::recursive_directory_iterator(root_))
      names.push_back(file.path().string());
    return names;
  };
  for (const HostileCase& hostile : cases) {
    SCOPED_TRACE(hostile.name);
    std::vector<ArchiveEntry> entries = DemoIn("");
    entries.push_back(hostile.extra);
    const fs::path archive = root_ / (std::string(hostile.name) + ".tar");
    WriteOrFail(archive, {"tar", archive_write_set_format_pax_restricted, NoFilter, nullptr},
                entries);
    const auto before = listing();
    const Outcome run = Run({"--headless", "--time-limit", "1", archive.string()});
    EXPECT_EQ(run.status, 124) << run.err;
    const Outcome checked = Run({"check", archive.string()});
    EXPECT_EQ(checked.status, hostile.checkStatus) << checked.out << checked.err;
    EXPECT_NE(checked.out.find(hostile.reported), std::string::npos) << checked.out;
    EXPECT_EQ(listing(), before);
    EXPECT_FALSE(fs::exists("/tmp/ESCAPE.TXT"));
  }
}

// True in a build with AddressSanitizer or ThreadSanitizer (GCC's macros, and clang's features).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
constexpr bool kSanitized = __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
constexpr bool kSanitized = false;
#endif

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

// What a user sees of an archive's limits and of the host's: an entry refused for its size or
// its expansion is DOS error 5 with one line, once, saying which, while the rest of the disk reads
// as ever; an archive that expands past the mount's bound is refused with status 2 and one line;
// a host out of memory is status 70 with its own line.
struct LimitCase {
  const char* name;
  Format format;
  std::vector<ArchiveEntry> (*extra)();  // beside the demo disk; nullptr: alone
  std::vector<std::string> command;      // after the archive is put in as "ARCHIVE"
  const char* limit;                     // prlimit's address-space limit, or ""
  int status;
  const char* line;  // the one line on standard error
};

void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.name; }

std::vector<ArchiveEntry> Bomb() { return {File("BOMB.TXT", std::string(64 << 20, '\0'))}; }
std::vector<ArchiveEntry> Huge() {
  ArchiveEntry huge = File("HUGE.TXT", "Zeile 1\r\n");
  huge.sparseSize = la_int64_t(1) << 31;
  return {huge};
}
std::vector<ArchiveEntry> Large() { return {File("LARGE.TXT", std::string(60 << 20, '\0'))}; }

const std::vector<std::string> kViewEntry = {"view", "--headless", "--time-limit", "1",    "--kind",
                                             "g",    "--from",     "ARCHIVE",      "ENTRY"};

std::vector<std::string> Viewing(const char* entry) {
  std::vector<std::string> command = kViewEntry;
  command.back() = entry;
  return command;
}

const LimitCase kLimitCases[] = {
    {"EntryExpandsTooFar", kFormats[5], Bomb, Viewing("BOMB.TXT"), "", 5,
     "diskmag: BOMB.TXT in the archive is not read: it expands too far (more than 1000 : 1)\n"},
    {"EntryTooLarge",
     {"tar", archive_write_set_format_pax, NoFilter, nullptr},
     Huge,
     Viewing("HUGE.TXT"),
     "",
     5,
     "diskmag: HUGE.TXT in the archive is not read: it is too large (2 GiB or more)\n"},
    {"ArchiveExpandsPastItsBound",
     kFormats[4],
     nullptr,
     {"--headless", "ARCHIVE"},
     "",
     2,
     "cannot be opened as a disk: it expands to more than"},
    {"HostOutOfMemory", kFormats[0], Large, Viewing("LARGE.TXT"), "--as=100000000", 70,
     "diskmag: the host ran out of memory\n"},
};

class ArchiveLimits : public ArchiveDiskTest, public testing::WithParamInterface<LimitCase> {};

TEST_P(ArchiveLimits, EndWithTheirStatusAndOneLine) {
  const LimitCase& c = GetParam();
  if (kSanitized && *c.limit != '\0')
    GTEST_SKIP() << "the sanitizer reserves more address space than that";
  std::vector<ArchiveEntry> entries = c.extra != nullptr ? DemoIn("") : Bomb();
  if (c.extra != nullptr)
    for (ArchiveEntry& entry : c.extra()) entries.push_back(std::move(entry));
  const fs::path archive = root_ / (std::string("limit.") + c.format.name);
  WriteOrFail(archive, c.format, entries);
  const auto on = [&](std::vector<std::string> command) {
    std::replace(command.begin(), command.end(), std::string("ARCHIVE"), archive.string());
    return command;
  };
  const Outcome run = Run(on(c.command), *c.limit != '\0' ? "prlimit " + std::string(c.limit) : "");
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(Occurrences(run.err, c.line), 1u) << run.err;
  EXPECT_EQ(Occurrences(run.err, "\n"), 1u) << run.err;
  if (c.status == 5) {
    EXPECT_NE(run.out.find("Runtime error 5"), std::string::npos) << run.out;
    EXPECT_EQ(Run(on(Viewing("LIESMICH.TXT"))).status, 124);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, ArchiveLimits, testing::ValuesIn(kLimitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArchiveDiskTest, UnmountableArchivesAreRefusedWithStatusTwo) {
  const fs::path encrypted = root_ / "encrypted.zip";
  WriteOrFail(encrypted, {"zip", archive_write_set_format_zip, NoFilter, "zip:encryption=zipcrypt"},
              DemoIn(""), "secret");
  const fs::path twoDisks = root_ / "two.zip";
  std::vector<ArchiveEntry> both = DemoIn("EINS/");
  for (ArchiveEntry& entry : DemoIn("ZWEI/")) both.push_back(entry);
  WriteOrFail(twoDisks, kFormats[1], both);
  const fs::path truncated = root_ / "truncated.tar.gz";
  WriteOrFail(truncated, kFormats[3], DemoIn(""));
  fs::resize_file(truncated, fs::file_size(truncated) / 2);

  const struct {
    fs::path archive;
    const char* message;
  } cases[] = {{encrypted, "is encrypted"}, {twoDisks, "several disks"}, {truncated, "damaged"}};
  for (const auto& refused : cases) {
    SCOPED_TRACE(refused.archive.filename().string());
    const auto before = fs::last_write_time(refused.archive);
    const Outcome run = Run({"--headless", "--time-limit", "0", refused.archive.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(refused.message), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(refused.archive.filename().string()), std::string::npos) << run.err;
    // The command line was right: no pointer to the options.
    EXPECT_EQ(run.err.find("--help"), std::string::npos) << run.err;
    EXPECT_EQ(fs::last_write_time(refused.archive), before);
  }
  const Outcome picked =
      Run({"--headless", "--time-limit", "0", "--subdir", "zwei", twoDisks.string()});
  EXPECT_EQ(picked.status, 124) << picked.err;
}

}  // namespace
