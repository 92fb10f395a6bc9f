#include "app/disk_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace app {
namespace {

constexpr std::uint32_t kChanges =
    IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
constexpr auto kSettling = std::chrono::milliseconds(150);
constexpr int kDeepestFolder = 8;  // DOS paths reach no deeper in practice

// Milliseconds left until `end`, for poll.
int MillisecondsUntil(std::chrono::steady_clock::time_point end) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
  return int(std::max<std::int64_t>(0, left.count()));
}

bool Readable(int fd, int timeoutMs) {
  pollfd entry{fd, POLLIN, 0};
  return ::poll(&entry, 1, timeoutMs) > 0;
}

}  // namespace

DiskWatch::DiskWatch(const std::filesystem::path& disk) : disk_(disk) {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error(std::string("inotify: ") + std::strerror(errno));
  std::error_code error;
  if (std::filesystem::is_directory(disk, error)) {
    WatchFolder(disk, "");
  } else {
    onlyName_ = disk.filename().string();
    WatchFolder(disk.has_parent_path() ? disk.parent_path() : ".", "");
  }
}

DiskWatch::~DiskWatch() { ::close(fd_); }

void DiskWatch::WatchFolder(const std::filesystem::path& folder, const std::string& relative) {
  const int watch = ::inotify_add_watch(fd_, folder.c_str(), kChanges | IN_ONLYDIR);
  if (watch < 0) {
    throw std::runtime_error("cannot watch " + folder.string() + ": " + std::strerror(errno));
  }
  folders_.emplace_back(watch, relative);
  if (!onlyName_.empty() || std::count(relative.begin(), relative.end(), '/') >= kDeepestFolder)
    return;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    if (entry.is_directory(error) && !entry.is_symlink(error)) {
      const std::string name = entry.path().filename().string();
      WatchFolder(entry.path(), relative.empty() ? name : relative + "/" + name);
    }
  }
}

std::vector<std::string> DiskWatch::ReadEvents() {
  std::vector<std::string> names;
  alignas(inotify_event) char buffer[16 * 1024];
  for (;;) {
    const ssize_t count = ::read(fd_, buffer, sizeof buffer);
    if (count <= 0) break;
    for (ssize_t at = 0; at < count;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += ssize_t(sizeof(inotify_event) + event->len);
      const std::string name = event->len ? event->name : "";
      if (!onlyName_.empty() && name != onlyName_) continue;
      const auto folder = std::find_if(folders_.begin(), folders_.end(),
                                       [&](const auto& f) { return f.first == event->wd; });
      if (folder == folders_.end()) continue;
      const std::string path = folder->second.empty() ? name : folder->second + "/" + name;
      if ((event->mask & IN_CREATE) && (event->mask & IN_ISDIR) && onlyName_.empty())
        WatchFolder(disk_ / path, path);
      if (std::find(names.begin(), names.end(), path) == names.end()) names.push_back(path);
    }
  }
  return names;
}

std::optional<std::vector<std::string>> DiskWatch::WaitForChange(
    std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  std::vector<std::string> names;
  while (names.empty()) {
    if (!Readable(fd_, MillisecondsUntil(end))) return std::nullopt;
    names = ReadEvents();
  }
  // What follows within the settling time belongs to the same save.
  while (Readable(fd_, int(kSettling.count()))) {
    for (const std::string& name : ReadEvents())
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

}  // namespace app
