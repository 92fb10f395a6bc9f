#pragma once
// Waiting for a disk to change on the host, for --watch: inotify on the disk's folder and its
// subfolders (or, for an archive or image, on the folder that holds it, for that one name). A
// change is a file written and closed, created, moved in or out, or removed; the changes that
// come within a short settling time of each other (an editor saving through a new file and a
// rename) count as one.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

class DiskWatch {
 public:
  // Throws std::runtime_error when inotify cannot watch `disk`.
  explicit DiskWatch(const std::filesystem::path& disk);
  ~DiskWatch();
  DiskWatch(const DiskWatch&) = delete;
  DiskWatch& operator=(const DiskWatch&) = delete;

  // The descriptor to poll for a change; readable when one may have come.
  int Descriptor() const { return fd_; }
  // Waits up to `timeout` for a change; the names that changed (relative to the disk), or nullopt
  // when none came in time.
  std::optional<std::vector<std::string>> WaitForChange(std::chrono::milliseconds timeout);

 private:
  void WatchFolder(const std::filesystem::path& folder, const std::string& relative);
  // Reads what is waiting; the names that count.
  std::vector<std::string> ReadEvents();

  int fd_ = -1;
  std::filesystem::path disk_;
  std::string onlyName_;  // an archive or image: the one name in its folder that counts
  std::vector<std::pair<int, std::string>> folders_;  // watch descriptor, path below the disk
};

}  // namespace app
