#include "app/export_collection_play.h"

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "app/disk_mount.h"
#include "app/export_files.h"
#include "app/installed_data.h"
#include "platform/runtime/cp437.h"
#include "platform/runtime/disk.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The files the served page loads from beside it.
constexpr const char* kPageCompanions[] = {"diskmag.wasm", "diskmag.wasm.js", "demo-disk.js"};
constexpr std::string_view kPublishedMark = "<meta name=\"diskmag-published\" content=\"\">";

std::string HostFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

}  // namespace

fs::path ServedPagePath() {
  return InstalledDataFile("web/served/index.html", "served/index.html");
}

void WriteDiskForPage(const fs::path& disk, const fs::path& folder, const std::string& title) {
  MountDisk(disk);
  SiteFolder files(folder / "disk");
  Json names = Json::array();
  std::uint64_t bytes = 0;
  for (const platform::DiskName& name : platform::ListDiskNames()) {
    if (!name.dosName || !name.chosen) continue;
    const platform::DiskLookup file = platform::ReadDiskFile(*name.dosName);
    if (file.dosError != 0) continue;  // a folder
    const std::string hostName = SafeFileName(platform::Utf8FromCp437(*name.dosName));
    files.Replace(hostName, std::string(file.bytes.begin(), file.bytes.end()));
    names.push_back(hostName);
    bytes += file.bytes.size();
  }
  SiteFolder(folder).Replace(
      "disk.json", Json{{"title", title}, {"files", names}, {"bytes", bytes}}.dump() + "\n");
}

void WritePlayPage(const fs::path& out, const fs::path& servedPage) {
  SiteFolder play(out / "play");
  std::string page = HostFile(servedPage);
  if (const std::size_t mark = page.find(kPublishedMark); mark != std::string::npos)
    page.replace(mark, kPublishedMark.size(),
                 "<meta name=\"diskmag-published\" content=\"Sammlung\">");
  play.Replace("index.html", page);
  for (const char* name : kPageCompanions) {
    const fs::path companion = servedPage.parent_path() / name;
    std::error_code error;
    if (fs::is_regular_file(companion, error)) play.Replace(name, HostFile(companion));
  }
}

std::string PlayLink(const std::string& folder) {
  return "play/index.html?disk=../" + folder + "/disk.json";
}

}  // namespace app
