/*
 * Makes the issues of a collection playable in the browser. The served page is copied once into
 * play/, while each issue's folder receives its disk's files and a disk.json listing them. The two
 * meet in the link, which hands the shared page the relative path of one issue's list.
 */
#include "app/export_collection_play.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "app/disk_mount.h"
#include "app/export_files.h"
#include "app/installed_data.h"
#include "platform/runtime/cp437.h"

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
  // Must come before the visit below, which takes no disk and walks the mounted one.
  MountDisk(disk);
  ExportFolder files(folder, "disk");
  Json paths = Json::array();
  std::uint64_t bytes = 0;
  VisitDiskFiles([&](const std::string& dosPath, platform::DiskFileReader& file) {
    // Named by DOS as the program opens it, so that the page's disk finds it by that name.
    std::string path = platform::Utf8FromCp437(dosPath);
    // SUB\NAME.EXT becomes SUB/NAME.EXT. The copy lands under disk/, but the list names it without
    // that prefix.
    std::replace(path.begin(), path.end(), '\\', '/');
    std::string sha256;
    bytes += files.Copy("disk/" + path, file, {}, sha256).bytes;
    paths.push_back(path);
  });
  // Written last, since it needs the paths and the byte total gathered during the visit.
  files.Write("disk.json",
              Json{{"title", title}, {"files", paths}, {"bytes", bytes}}.dump() + "\n");
}

void WritePlayPage(const fs::path& out, const fs::path& servedPage) {
  SiteFolder play(out / "play");
  std::string page = HostFile(servedPage);
  // A page without the mark is written unchanged.
  if (const std::size_t mark = page.find(kPublishedMark); mark != std::string::npos)
    page.replace(mark, kPublishedMark.size(),
                 "<meta name=\"diskmag-published\" content=\"Sammlung\">");
  play.Replace("index.html", page);
  for (const char* name : kPageCompanions) {
    const fs::path companion = servedPage.parent_path() / name;
    std::error_code error;
    // An absent companion is skipped, and a copy from an earlier run then stays in play/.
    if (fs::is_regular_file(companion, error)) play.Replace(name, HostFile(companion));
  }
}

std::string PlayLink(const std::string& folder) {
  return "play/index.html?disk=../" + folder + "/disk.json";
}

}  // namespace app
