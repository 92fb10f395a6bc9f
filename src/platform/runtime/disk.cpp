// The disk: DOS names checked and reduced to 8.3 components without looking at the disk, then
// looked up component by component in the index of each folder reached.
//
// A folder's index maps each 8.3 name to the host name that wins it. It is made from one listing
// of the folder and kept, by the folder's key, for as long as the disk is mounted; a name it does
// not hold lists the folder again only when the source's change stamp of the folder differs
// from the one taken before the last listing (or could not be trusted then).

#include "platform/runtime/disk.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include "platform/runtime/dos_names.h"
#include "platform/runtime/host_folder_source.h"
#include "platform/runtime/memory_source.h"
#include "platform/runtime/runtime.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Files beyond what a 32-bit signed file position reaches are refused.
constexpr std::uint64_t kLargestFileBytes = 0x7FFF'FFFF;

struct FolderIndex {
  std::optional<std::uint64_t> stamp;                      // taken before the listing
  std::vector<std::string> listed;                         // every host name, in byte order
  std::unordered_map<std::string, std::string> hostNames;  // the winners, by 8.3 name
};

struct DiskState {
  std::unique_ptr<DiskSource> source;
  fs::path folder;                                       // a host folder's real path
  std::unordered_map<std::string, FolderIndex> indexes;  // by folder key
};
DiskState disk;

// Which of two host names with the same 8.3 form DOS opens.
bool Wins(const std::string& hostName, const std::string& other) {
  const bool dosValid = IsDosName(hostName);
  if (dosValid != IsDosName(other)) return dosValid;
  return hostName < other;
}

void ListFolder(const DiskFolder& folder, FolderIndex& index) {
  index.stamp = disk.source->ChangeStamp(folder);
  index.listed = disk.source->List(folder);
  std::sort(index.listed.begin(), index.listed.end());
  index.hostNames.clear();
  for (const std::string& hostName : index.listed) {
    std::optional<std::string> dosName = DosNameOfHostName(hostName);
    if (!dosName) continue;
    auto [entry, added] = index.hostNames.try_emplace(*dosName, hostName);
    if (!added && Wins(hostName, entry->second)) entry->second = hostName;
  }
}

FolderIndex& IndexOf(const DiskFolder& folder) {
  auto [entry, added] = disk.indexes.try_emplace(folder.Key());
  if (added) ListFolder(folder, entry->second);
  return entry->second;
}

bool ListAgainIfChanged(const DiskFolder& folder, FolderIndex& index) {
  if (index.stamp && disk.source->ChangeStamp(folder) == index.stamp) return false;
  ListFolder(folder, index);
  return true;
}

// The entry that an 8.3 name opens in a folder.
DiskNode FindEntry(const DiskFolder& folder, const std::string& dosName) {
  FolderIndex& index = IndexOf(folder);
  for (int attempt = 0; attempt < 2; ++attempt) {
    auto hostName = index.hostNames.find(dosName);
    if (hostName != index.hostNames.end()) {
      DiskNode node = disk.source->Find(folder, hostName->second);
      if (node.kind != DiskNodeKind::Missing) return node;  // else gone since the listing
    }
    if (attempt == 0 && !ListAgainIfChanged(folder, index)) break;
  }
  return {};
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

struct DosPath {
  int dosError = 0;
  std::vector<std::string> components;  // 8.3 forms
};

// Checks a DOS name, resolves "." and ".." on it and reduces each component to its 8.3 form.
DosPath SplitDosName(std::string_view name) {
  name = name.substr(0, name.find('\0'));  // DOS sees the name up to its terminating zero
  if (IsSeparator(name.empty() ? '\\' : name.front()) ||
      name.find_first_of(":*?") != std::string_view::npos)
    return {kErrorFileNotFound, {}};
  DosPath path;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    std::string_view component = name.substr(start, end - start);
    const bool last = end == name.size();
    const int missing = last ? kErrorFileNotFound : kErrorPathNotFound;
    if (component == "..") {
      if (path.components.empty()) return {kErrorFileNotFound, {}};
      path.components.pop_back();
    } else if (component != ".") {
      std::optional<std::string> dosName = DosNameOfComponent(component);
      if (!dosName) return {missing, {}};
      path.components.push_back(std::move(*dosName));
    }
    start = end + 1;
  }
  if (path.components.empty()) path.dosError = kErrorFileNotFound;
  return path;
}

struct Walked {
  int dosError = 0;
  std::shared_ptr<DiskFolder> folder;  // the folder reached
};

// Walks the folders named by `components`; a missing one is error 3 (`missingError` for the
// last), one that leads outside error 2.
Walked WalkFolders(const std::vector<std::string>& components, int missingError) {
  if (!disk.source) return {kErrorPathNotFound, nullptr};
  Walked walked{0, disk.source->Root()};
  for (std::size_t i = 0; i < components.size(); ++i) {
    const DiskNode node = FindEntry(*walked.folder, components[i]);
    if (node.kind == DiskNodeKind::Outside) return {kErrorFileNotFound, nullptr};
    if (node.kind == DiskNodeKind::Missing)
      return {i + 1 == components.size() ? missingError : kErrorPathNotFound, nullptr};
    if (node.kind != DiskNodeKind::Folder) return {kErrorPathNotFound, nullptr};
    walked.folder = node.folder;
  }
  return walked;
}

}  // namespace

void MountSource(std::unique_ptr<DiskSource> source, std::filesystem::path hostFolder) {
  disk = DiskState{std::move(source), std::move(hostFolder), {}};
}

void MountDirectory(const std::filesystem::path& folder) {
  std::error_code error;
  const fs::path real = fs::canonical(folder, error);
  MountSource(MakeHostFolderSource(folder), error ? fs::absolute(folder, error) : real);
}

void MountMemory(std::map<std::string, std::vector<std::uint8_t>> files) {
  MountSource(MakeMemorySource(std::move(files)));
}

std::filesystem::path MountedFolder() { return disk.folder; }

DiskOpen OpenDiskFile(std::string_view dosName) {
  DosPath path = SplitDosName(dosName);
  if (path.dosError != 0) return {path.dosError, nullptr};
  const std::string fileName = std::move(path.components.back());
  path.components.pop_back();
  const Walked walked = WalkFolders(path.components, kErrorPathNotFound);
  if (walked.dosError != 0) return {walked.dosError, nullptr};
  const DiskNode node = FindEntry(*walked.folder, fileName);
  if (node.kind == DiskNodeKind::Outside || node.kind == DiskNodeKind::Missing)
    return {kErrorFileNotFound, nullptr};
  if (node.kind != DiskNodeKind::File) return {kErrorAccessDenied, nullptr};
  std::unique_ptr<DiskFileReader> file = node.open();
  if (!file || file->SizeBytes() > kLargestFileBytes) return {kErrorAccessDenied, nullptr};
  return {0, std::move(file)};
}

DiskLookup ReadDiskFile(std::string_view dosName) {
  DiskOpen opened = OpenDiskFile(dosName);
  if (opened.dosError != 0) return {opened.dosError, {}};
  std::vector<std::uint8_t> bytes(opened.file->SizeBytes());
  bytes.resize(opened.file->ReadAt(0, bytes.data(), bytes.size()));
  return {0, std::move(bytes)};
}

std::vector<DiskName> ListDiskNames(std::string_view dosFolder) {
  std::vector<std::string> components;
  if (!dosFolder.empty()) {
    const DosPath path = SplitDosName(dosFolder);
    if (path.dosError != 0) return {};
    components = path.components;
  }
  const Walked walked = WalkFolders(components, kErrorPathNotFound);
  if (walked.dosError != 0) return {};
  FolderIndex& index = IndexOf(*walked.folder);
  ListAgainIfChanged(*walked.folder, index);
  std::vector<DiskName> names;
  for (const std::string& hostName : index.listed) {
    DiskName name{hostName, std::nullopt, false, false};
    name.dosName = DosNameOfHostName(name.hostName);
    name.dosValid = IsDosName(name.hostName);
    auto chosen = name.dosName ? index.hostNames.find(*name.dosName) : index.hostNames.end();
    name.chosen = chosen != index.hostNames.end() && chosen->second == name.hostName;
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace platform
