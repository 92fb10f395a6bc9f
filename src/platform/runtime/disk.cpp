// The disk: DOS names resolved component by component against a host folder or the files of a
// memory disk.
//
// A DOS name is first checked and split without looking at the disk (drive, wildcards, leading
// separator and ".." above the root name no file); each component is upper-cased as DOS does.
// Then each component is looked up among the entries of the directory reached so far, whose
// host names (UTF-8) are converted to CP437 and upper-cased the same way. On a host folder the
// file found must still lie inside the folder once symbolic links are followed.

#include "platform/runtime/disk.h"

#include <fstream>
#include <system_error>
#include <utility>

#include "platform/runtime/cp437.h"
#include "platform/runtime/runtime.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

enum class DiskKind { None, Directory, Memory };

struct DiskState {
  DiskKind kind = DiskKind::None;
  fs::path folder;  // absolute, links resolved
  std::map<std::string, std::vector<std::uint8_t>> files;
};
DiskState disk;

// Files beyond what a 32-bit signed file position reaches are refused.
constexpr std::uintmax_t kLargestFileBytes = 0x7FFF'FFFF;

// Upper case of code page 437 as DOS applies it to file names: a–z, and the accented small
// letters that have a capital in the code page (ü é ä å ç æ ö ñ).
constexpr std::pair<std::uint8_t, std::uint8_t> kAccentedCapitals[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
    {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
};

char DosUpper(char c) {
  if (c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
  for (auto [small, capital] : kAccentedCapitals)
    if (std::uint8_t(c) == small) return char(capital);
  return c;
}

std::string DosUpper(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = DosUpper(c);
  return upper;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

struct DosPath {
  int dosError = 0;
  std::vector<std::string> components;  // upper-cased CP437
};

DosPath SplitDosName(std::string_view name) {
  name = name.substr(0, name.find('\0'));  // DOS sees the name up to its terminating zero
  if (name.empty() || IsSeparator(name.front()) ||
      name.find_first_of(":*?") != std::string_view::npos)
    return {kErrorFileNotFound, {}};
  DosPath path;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    std::string_view component = name.substr(start, end - start);
    bool last = end == name.size();
    if (component.empty()) return {last ? kErrorFileNotFound : kErrorPathNotFound, {}};
    if (component == "..") {
      if (path.components.empty()) return {kErrorFileNotFound, {}};
      path.components.pop_back();
    } else if (component != ".") {
      path.components.push_back(DosUpper(component));
    }
    start = end + 1;
  }
  if (path.components.empty()) path.dosError = kErrorFileNotFound;
  return path;
}

bool MatchesHostName(std::string_view hostUtf8, const std::string& dosUpper) {
  return DosUpper(Cp437(hostUtf8)) == dosUpper;
}

enum class EntryKind { None, File, Directory, Other };

struct Entry {
  EntryKind kind = EntryKind::None;
  fs::path hostPath;       // directory disk
  std::string memoryPath;  // memory disk: a file's key, or a directory's prefix ending in '/'
};

Entry FindInHostFolder(const Entry& folder, const std::string& name) {
  std::error_code error;
  fs::path best;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder.hostPath, error)) {
    fs::path candidate = entry.path().filename();
    std::u8string utf8 = candidate.u8string();
    if (!MatchesHostName(std::string(utf8.begin(), utf8.end()), name)) continue;
    if (best.empty() || candidate < best) best = candidate;  // several differ only in case
  }
  if (best.empty()) return {};
  fs::path path = folder.hostPath / best;
  fs::file_status status = fs::status(path, error);
  EntryKind kind = fs::is_directory(status)      ? EntryKind::Directory
                   : fs::is_regular_file(status) ? EntryKind::File
                   : fs::exists(status)          ? EntryKind::Other
                                                 : EntryKind::None;
  return {kind, path, {}};
}

Entry FindInMemory(const Entry& folder, const std::string& name) {
  const std::string& prefix = folder.memoryPath;
  for (auto file = disk.files.lower_bound(prefix);
       file != disk.files.end() && file->first.starts_with(prefix); ++file) {
    std::string_view rest = std::string_view(file->first).substr(prefix.size());
    std::size_t slash = rest.find('/');
    std::string_view component = rest.substr(0, slash);
    if (!MatchesHostName(component, name)) continue;
    if (slash == std::string_view::npos) return {EntryKind::File, {}, file->first};
    return {EntryKind::Directory, {}, prefix + std::string(component) + '/'};
  }
  return {};
}

Entry FindEntry(const Entry& folder, const std::string& name) {
  return disk.kind == DiskKind::Directory ? FindInHostFolder(folder, name)
                                          : FindInMemory(folder, name);
}

bool InsideDiskFolder(const fs::path& path) {
  std::error_code error;
  fs::path real = fs::weakly_canonical(path, error);
  if (error) return false;
  auto [folderEnd, realEnd] =
      std::mismatch(disk.folder.begin(), disk.folder.end(), real.begin(), real.end());
  return folderEnd == disk.folder.end();
}

DiskLookup ReadHostFile(const fs::path& path) {
  if (!InsideDiskFolder(path)) return {kErrorFileNotFound, {}};
  std::error_code error;
  std::uintmax_t size = fs::file_size(path, error);
  if (error || size > kLargestFileBytes) return {kErrorAccessDenied, {}};
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes(size);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size)))
    return {kErrorAccessDenied, {}};
  return {0, std::move(bytes)};
}

}  // namespace

void MountDirectory(const std::filesystem::path& folder) {
  std::error_code error;
  fs::path absolute = fs::absolute(folder, error);
  fs::path real = fs::weakly_canonical(absolute, error);
  disk = DiskState{DiskKind::Directory, error ? absolute : real, {}};
}

void MountMemory(std::map<std::string, std::vector<std::uint8_t>> files) {
  disk = DiskState{DiskKind::Memory, {}, std::move(files)};
}

std::filesystem::path MountedFolder() {
  return disk.kind == DiskKind::Directory ? disk.folder : fs::path();
}

DiskLookup ReadDiskFile(std::string_view dosName) {
  DosPath path = SplitDosName(dosName);
  if (path.dosError != 0) return {path.dosError, {}};
  if (disk.kind == DiskKind::None) return {kErrorPathNotFound, {}};
  Entry entry{EntryKind::Directory, disk.folder, {}};
  for (std::size_t i = 0; i < path.components.size(); ++i) {
    bool last = i + 1 == path.components.size();
    entry = FindEntry(entry, path.components[i]);
    if (entry.kind == EntryKind::None) return {last ? kErrorFileNotFound : kErrorPathNotFound, {}};
    if (!last && entry.kind != EntryKind::Directory) return {kErrorPathNotFound, {}};
  }
  if (entry.kind != EntryKind::File) return {kErrorAccessDenied, {}};
  if (disk.kind == DiskKind::Directory) return ReadHostFile(entry.hostPath);
  return {0, disk.files.at(entry.memoryPath)};
}

}  // namespace platform
