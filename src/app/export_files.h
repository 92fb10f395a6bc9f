#pragma once
// The files of an export: written below the output folder by a path relative to it, with their
// sizes, and the disk's originals copied beside them with their SHA-256, a block at a time (a
// file of any size costs one block of memory; its runs of zero bytes stay holes). A file that
// cannot be written throws ExportWriteError.

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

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
  std::string label;  // what it shows, for the pages ("Seite 2", "EGA", …)
};

struct OriginalFile {
  std::string dosName;  // the name the program opens, UTF-8
  WrittenFile copy;
  std::string sha256;  // lower-case hexadecimal
};

class ExportFolder {
 public:
  explicit ExportFolder(std::filesystem::path root) : root_(std::move(root)) {}

  WrittenFile Write(const std::string& path, std::string_view bytes, std::string label = {});
  WrittenFile WritePng(const std::string& path, const platform::IndexedFrame& frame,
                       std::string label);
  // Copies an open file of the disk to `path`; `sha256` receives the digest of its bytes.
  WrittenFile Copy(const std::string& path, platform::DiskFileReader& source, std::string label,
                   std::string& sha256);
  // The size of a file written by another writer (the WAV recorder).
  WrittenFile Written(const std::string& path, std::string label = {}) const;
  std::filesystem::path Path(const std::string& path) const { return root_ / path; }

 private:
  std::filesystem::path root_;
};

std::string Sha256Hex(std::span<const std::uint8_t> bytes);

// A DOS name made into a file name that every host and browser takes: letters, digits, '.', '-'
// and '_' stay, everything else becomes '_'.
std::string SafeFileName(std::string_view utf8Name);

}  // namespace app
