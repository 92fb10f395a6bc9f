// The disk of a collection's issue as the web page fetches it: every file a DOS name reaches,
// sub-folders too, under the DOS path the program opens it by, and the list the page reads.

#include "app/export_collection_play.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/runtime/cp437.h"
#include "platform/runtime/disk.h"
#include "support/diskmag_process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct DiskFile {
  const char* hostPath;  // on the disk
  const char* dosPath;   // as a menu names it
  const char* pagePath;  // beneath disk/, as disk.json lists it
};

constexpr DiskFile kFiles[] = {
    {"menu.dat", "MENU.DAT", "MENU.DAT"},
    {"Texte/news!.txt", "TEXTE\\NEWS!.TXT", "TEXTE/NEWS!.TXT"},
    {"Texte/Bilder/Über alles.pcx", "texte\\bilder\\überalle.pcx", "TEXTE/BILDER/ÜBERALLE.PCX"},
    {"mod1.mod", "MOD1.MOD", "MOD1.MOD"},
};

TEST(DiskForPage, HoldsEveryFileOfItsFoldersUnderTheNameThePageOpens) {
  const support::TempFolder scratch("play-disk");
  const fs::path disk = scratch.path() / "disk", out = scratch.path() / "issue";
  for (const DiskFile& file : kFiles) {
    fs::create_directories((disk / fs::path(file.hostPath)).parent_path());
    support::WriteText(disk / file.hostPath, std::string("bytes of ") + file.hostPath);
  }
  fs::create_directories(out);

  app::WriteDiskForPage(disk, out, "Ausgabe 3");

  const nlohmann::json list = nlohmann::json::parse(support::ReadText(out / "disk.json"));
  EXPECT_EQ(list["title"], "Ausgabe 3");
  std::map<std::string, std::vector<std::uint8_t>> fetched;
  std::uint64_t bytes = 0;
  for (const std::string path : list["files"]) {
    const std::string text = support::ReadText(out / "disk" / fs::path(path));
    fetched[path] = {text.begin(), text.end()};
    bytes += text.size();
  }
  EXPECT_EQ(list["bytes"], bytes);
  ASSERT_EQ(fetched.size(), std::size(kFiles));
  // The page's disk, made of the files it fetched, opens each by the name a menu writes.
  platform::MountMemory(fetched);
  for (const DiskFile& file : kFiles) {
    SCOPED_TRACE(file.dosPath);
    EXPECT_TRUE(fetched.contains(file.pagePath));
    const platform::DiskLookup opened = platform::ReadDiskFile(platform::Cp437(file.dosPath));
    ASSERT_EQ(opened.dosError, 0);
    EXPECT_EQ(std::string(opened.bytes.begin(), opened.bytes.end()),
              std::string("bytes of ") + file.hostPath);
  }
}

}  // namespace
