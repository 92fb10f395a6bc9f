// The FAT image source against outside tools: images made by mkfs.fat (dosfstools) in every
// floppy geometry and as FAT16 volumes up to 32 MB, filled by mcopy (mtools) with as much of the
// demo disk as fits, a subfolder, a long name and a deleted file. The source lists what mdir
// lists (8.3 names, sizes, folders, the volume label) and reads every file as mcopy reads it out.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/demo_disk_source.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/dos_names.h"
#include "platform/runtime/fat_image_source.h"
#include "platform/runtime/host_folder_source.h"
#include "platform/runtime/runtime.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct Command {
  int status;
  std::string out;
};

Command Shell(const std::string& command) {
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (pipe == nullptr) return {-1, {}};
  std::string out;
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    out.append(buffer, got);
  return {::pclose(pipe), out};
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

struct Entry {
  bool folder = false;
  std::uint64_t sizeBytes = 0;
  bool operator==(const Entry&) const = default;
};
using Listing = std::map<std::string, Entry>;  // by 8.3 name, upper case

// mdir's listing of a folder: the 8.3 name in columns 1–8 and 10–12, then <DIR> or the size.
Listing MdirListing(const fs::path& image, const std::string& folder) {
  const Command mdir = Shell("mdir -a -i " + Quoted(image) + " " + Quoted("::/" + folder));
  EXPECT_EQ(mdir.status, 0);
  Listing listing;
  std::size_t start = 0;
  for (std::size_t end; (end = mdir.out.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = mdir.out.substr(start, end - start);
    if (line.size() < 24 || line[0] == ' ' || line.starts_with("Directory for")) continue;
    auto trimmed = [](std::string text) {
      while (!text.empty() && text.back() == ' ') text.pop_back();
      return text;
    };
    const std::string base = trimmed(line.substr(0, 8)), extension = trimmed(line.substr(9, 3));
    if (base == "." || base == "..") continue;
    const std::string name = platform::DosUpper(extension.empty() ? base : base + "." + extension);
    const std::string rest = line.substr(12);
    Entry entry;
    entry.folder = rest.find("<DIR>") != std::string::npos;
    if (!entry.folder) entry.sizeBytes = std::stoull(rest);
    listing[name] = entry;
  }
  return listing;
}

Listing SourceListing(const std::string& folder) {
  Listing listing;
  for (const platform::DiskName& name : platform::ListDiskNames(folder)) {
    const std::string path = folder.empty() ? name.hostName : folder + "\\" + name.hostName;
    platform::DiskOpen opened = platform::OpenDiskFile(path);
    Entry entry;
    entry.folder = opened.dosError == platform::kErrorAccessDenied;  // a folder: no fault here
    if (opened.file) entry.sizeBytes = opened.file->SizeBytes();
    listing[name.hostName] = entry;
  }
  return listing;
}

struct Geometry {
  const char* name;
  const char* mkfsOptions;
  int kilobytes;
};

const Geometry kGeometries[] = {
    {"Floppy160K", "-s 1 -r 64 -M 0xFE -g 1/8", 160},
    {"Floppy180K", "-s 1 -r 64 -M 0xFC -g 1/9", 180},
    {"Floppy320K", "-s 2 -r 112 -M 0xFF -g 2/8", 320},
    {"Floppy360K", "", 360},
    {"Floppy720K", "", 720},
    {"Floppy1200K", "", 1200},
    {"Floppy1440K", "", 1440},
    {"Floppy2880K", "", 2880},
    {"Fat16Of16M", "-F 16", 16384},
    {"Fat16Of32M", "-F 16", 32768},
};

class FatImageOracleTest : public ::testing::TestWithParam<Geometry> {};

TEST_P(FatImageOracleTest, ListsAsMdirAndReadsAsMcopy) {
  support::TempFolder folder("fat-oracle");
  const fs::path demo = folder.path() / "demo", image = folder.path() / "disk.img";
  ASSERT_TRUE(app::WriteBuiltInDemoDisk(demo));
  ASSERT_EQ(Shell("mkfs.fat -C -n DISKMAG " + std::string(GetParam().mkfsOptions) + " " +
                  Quoted(image) + " " + std::to_string(GetParam().kilobytes))
                .status,
            0);
  const std::string on = "mcopy -i " + Quoted(image) + " ";
  ASSERT_EQ(Shell("mmd -i " + Quoted(image) + " ::/BILDER").status, 0);
  ASSERT_EQ(Shell(on + Quoted(demo / "menu.dat") + " ::/BILDER/KOPIE.DAT").status, 0);
  ASSERT_EQ(Shell(on + Quoted(demo / "menu.dat") + " " + Quoted("::/Langer Dateiname.txt")).status,
            0);
  ASSERT_EQ(Shell(on + Quoted(demo / "menu.dat") + " ::/WEG.TXT").status, 0);
  ASSERT_EQ(Shell("mdel -i " + Quoted(image) + " ::/WEG.TXT").status, 0);
  int copied = 0;
  for (const auto& file : fs::directory_iterator(demo)) {
    const std::string name = file.path().filename().string();
    if (Shell(on + Quoted(file.path()) + " ::/" + name).status != 0) {
      Shell("mdel -i " + Quoted(image) + " ::/" + name);  // the disk is full
      continue;
    }
    ++copied;
  }
  EXPECT_GT(copied, 1);

  platform::FatImageMount mount = platform::MountFatImage(platform::OpenHostFile(image), {});
  ASSERT_TRUE(mount.source) << mount.error;
  EXPECT_TRUE(mount.faults.empty());
  EXPECT_EQ(mount.label, "DISKMAG");
  platform::MountSource(std::move(mount.source));
  for (const std::string subfolder : {"", "BILDER"})
    EXPECT_EQ(SourceListing(subfolder), MdirListing(image, subfolder)) << subfolder;
  for (const auto& [name, entry] : MdirListing(image, "")) {
    if (entry.folder) continue;
    const Command mcopy = Shell(on + "-n " + Quoted("::/" + name) + " -");
    ASSERT_EQ(mcopy.status, 0) << name;
    const platform::DiskLookup read = platform::ReadDiskFile(name);
    ASSERT_EQ(read.dosError, 0) << name;
    EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), mcopy.out) << name;
  }
  const platform::DiskLookup inFolder = platform::ReadDiskFile("BILDER\\KOPIE.DAT");
  EXPECT_EQ(std::string(inFolder.bytes.begin(), inFolder.bytes.end()),
            Shell(on + "-n ::/BILDER/KOPIE.DAT -").out);
}

INSTANTIATE_TEST_SUITE_P(Geometries, FatImageOracleTest, ::testing::ValuesIn(kGeometries),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
