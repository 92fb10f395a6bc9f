#pragma once
// Archives written in code for the archive tests: entries of any kind in any format libarchive
// writes.

#include <archive.h>
#include <archive_entry.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fixtures {

struct ArchiveEntry {
  std::string path;
  std::string bytes;
  unsigned type = AE_IFREG;
  std::string link;  // symbolic link target
  // A sparse file of this size, `bytes` at its start and a hole after them (0: not sparse).
  la_int64_t sparseSize = 0;
  std::string hardlink;  // a hard link to this path
  unsigned linkCount = 1;
  la_int64_t inode = 0;
};

ArchiveEntry File(std::string path, std::string bytes);

struct ArchiveFormat {
  const char* name;
  int (*setFormat)(struct archive*);
  int (*setFilter)(struct archive*);
  const char* options;
};

int NoFilter(struct archive* a);

// Writes `entries` as an archive; names are UTF-8 and the writer converts them as `options` say.
// False when libarchive refused.
bool WriteArchive(const std::filesystem::path& path, const ArchiveFormat& format,
                  const std::vector<ArchiveEntry>& entries, const char* passphrase = nullptr);

}  // namespace fixtures
