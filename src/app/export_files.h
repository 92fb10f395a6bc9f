#pragma once
// The files of an export: written beneath a descriptor of the output folder, each one new
// (O_CREAT | O_EXCL | O_NOFOLLOW), so that a link or file planted there during the run is never
// followed nor replaced. A file is written under a staging name beside its own and given its name
// only when it is whole. The disk's originals are copied with their SHA-256, a block at a time (a
// file of any size costs one block of memory; its runs of zero bytes stay holes). A file that
// cannot be written throws ExportWriteError with the reason; SIGINT or SIGTERM during the export
// makes the next write throw ExportInterrupted. After either, RemoveWritten takes back what the
// export made.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/disk_source.h"
#include "platform/video/video.h"

namespace app {

class ExportWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct WrittenFile {
  std::string path;  // relative to the output folder, '/' separated
  std::uint64_t bytes = 0;
  std::string label;          // what it shows, for the pages ("Seite 2", "EGA", …)
  int width = 0, height = 0;  // a picture's size in pixels; 0 for other files
};

struct OriginalFile {
  std::string dosName;  // the name the program opens, UTF-8
  WrittenFile copy;
  std::string sha256;  // lower-case hexadecimal
};

class ExportInterrupted : public std::runtime_error {
 public:
  explicit ExportInterrupted(int signal)
      : std::runtime_error("interrupted"), signalNumber(signal) {}
  const int signalNumber;
};

// Makes SIGINT and SIGTERM interrupt the export (see above) for as long as it lasts.
class InterruptibleExport {
 public:
  InterruptibleExport();
  ~InterruptibleExport();
  InterruptibleExport(const InterruptibleExport&) = delete;
  InterruptibleExport& operator=(const InterruptibleExport&) = delete;
  // Throws ExportInterrupted once a signal came.
  static void Check();
};

// Paths are relative to the output folder, '/' between components ("NAME", "files/NAME",
// "files/FOLDER/NAME"); a folder on the way is made with the first file in it.
class ExportFolder {
 public:
  // Opens the output folder, made (with its parents) when missing, and makes its folder of files
  // (`filesFolder`).
  explicit ExportFolder(const std::filesystem::path& root,
                        const std::string& filesFolder = "files");
  ~ExportFolder();
  ExportFolder(const ExportFolder&) = delete;
  ExportFolder& operator=(const ExportFolder&) = delete;

  WrittenFile Write(const std::string& path, std::string_view bytes, std::string label = {});
  WrittenFile WritePng(const std::string& path, const platform::IndexedFrame& frame,
                       std::string label);
  // Copies an open file of the disk to `path`; `sha256` receives the digest of its bytes.
  WrittenFile Copy(const std::string& path, platform::DiskFileReader& source, std::string label,
                   std::string& sha256);
  // A new file at `path`'s staging name, for another writer (the WAV recorder); Publish names it.
  std::FILE* Create(const std::string& path);
  WrittenFile Publish(const std::string& path, std::string label = {});
  // Removes every file and folder the export wrote or staged, and the output folder when the
  // export made it.
  void RemoveWritten();

 private:
  struct Place {
    int folder;        // descriptor
    std::string name;  // within it
  };
  // Where `path` (a file, or a folder with a trailing '/') lies: its folder must be made.
  Place PlaceOf(const std::string& path) const;
  // Makes `folder` (no trailing '/') and those on its way, new, unless this export made it.
  void MakeFolder(const std::string& folder);
  int CreateStaged(const std::string& path);
  [[noreturn]] void Fail(const std::string& path, int error) const;
  // Fails after removing the file staged for `path`.
  [[noreturn]] void FailStaged(const std::string& path, int error);

  std::filesystem::path root_;
  bool madeRoot_ = false;
  int rootFd_ = -1;
  std::map<std::string, int> folders_;  // path (the root "") → descriptor
  std::vector<std::string> written_;    // paths, final or staged; folders with a trailing '/'
};

// Every file of the mounted disk that a DOS name reaches, from the root down through its folders
// as far as DOS paths reach, in the order of their listings: `visit` gets its DOS path (CP437,
// '\\' between folders) and the file opened.
using DiskFileVisit =
    std::function<void(const std::string& dosPath, platform::DiskFileReader& file)>;
void VisitDiskFiles(const DiskFileVisit& visit, const std::string& dosFolder = "");

std::string Sha256Hex(std::span<const std::uint8_t> bytes);

// A DOS name made into a file name that every host and browser takes: letters, digits, '.', '-'
// and '_' stay, every other letter becomes one '_'.
std::string SafeFileName(std::string_view utf8Name);
// A DOS path (folders separated by '\\' or '/') made into a relative path of safe names, '/'
// between them.
std::string SafeFilePath(std::string_view utf8DosPath);

// `path` made absolute with its links resolved as far as it exists, without a trailing separator.
std::filesystem::path ResolvedPath(const std::filesystem::path& path);
// Whether `inner` is `outer` or lies beneath it, once both are resolved.
bool PathInside(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace app
