#pragma once
// The collection's Play: the served web page once for the whole site (OUT/play/: the page, its
// wasm and scripts), and beside each issue's pages its disk's files (disk/ and disk.json, the
// list the page fetches), so that play/index.html?disk=../ISSUE/disk.json runs that issue.

#include <filesystem>
#include <string>

#include "app/export_collection_site.h"

namespace app {

// The served page installed with the program; empty when it was built without one.
std::filesystem::path ServedPagePath();

// The disk's files, every one a DOS name reaches (disk.h), into FOLDER/disk/ under their DOS
// paths (FOLDER/disk/SUB/NAME.EXT) and their list into FOLDER/disk.json.
void WriteDiskForPage(const std::filesystem::path& disk, const std::filesystem::path& folder,
                      const std::string& title);

// OUT/play/: the served page beside `servedPage` with the files it loads.
void WritePlayPage(const std::filesystem::path& out, const std::filesystem::path& servedPage);

// The shelf's link that plays the issue in `folder`.
std::string PlayLink(const std::string& folder);

}  // namespace app
