#pragma once
// What a disk is made of: a source of folders and files, asked by host names. A host folder
// (host_folder_source.h) and files held in memory (memory_source.h) are sources; the DOS names,
// the index of 8.3 names and the refusals are the disk's (disk.h), the same for every source.
//
// A source lists a folder, tells whether the folder may have changed since, finds one entry by
// its host name, and opens a file found for reads at any offset. Nothing is ever written.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// An open file: reads go to the source on demand.
class DiskFileReader {
 public:
  virtual ~DiskFileReader() = default;
  virtual std::uint64_t SizeBytes() = 0;
  // Reads up to `count` bytes at `offset`; fewer only at the end (or when the host read fails).
  virtual std::size_t ReadAt(std::uint64_t offset, std::uint8_t* target, std::size_t count) = 0;
};

// A folder of a source, as reached; `Key` names it for the disk's index.
class DiskFolder {
 public:
  virtual ~DiskFolder() = default;
  virtual std::string Key() const = 0;
};

enum class DiskNodeKind { Missing, Outside, File, Folder, Other };

struct DiskNode {
  DiskNodeKind kind = DiskNodeKind::Missing;
  std::shared_ptr<DiskFolder> folder;  // a folder
  // A file: opens it for reading; nullptr when it cannot be read after all.
  std::function<std::unique_ptr<DiskFileReader>()> open;
};

class DiskSource {
 public:
  virtual ~DiskSource() = default;
  virtual std::shared_ptr<DiskFolder> Root() = 0;
  // The host names of a folder's entries (UTF-8).
  virtual std::vector<std::string> List(const DiskFolder& folder) = 0;
  // A stamp that differs whenever the folder's entries may have changed; nullopt when a
  // listing made now could already be stale (the folder changed too recently to tell).
  virtual std::optional<std::uint64_t> ChangeStamp(const DiskFolder& folder) = 0;
  // The entry of `folder` with this exact host name; links are followed and never lead out.
  virtual DiskNode Find(const DiskFolder& folder, const std::string& hostName) = 0;
};

}  // namespace platform
