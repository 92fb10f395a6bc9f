// The host folder source. A folder is the chain of descriptors from the disk folder down to it,
// as the walk reached it, so that ".." in a link's target goes back the way it came and can
// never climb above the disk folder. Each step opens one host name beneath the descriptor at
// the end of the chain with O_PATH | O_NOFOLLOW and looks at what it got through that descriptor.

#include "platform/runtime/host_folder_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>
#include <utility>

namespace platform {
namespace {

constexpr int kMostLinks = 40;
// A folder whose change time lies this close to now may change again within the same tick of
// the file system's clock, unseen, so its listing is not trusted: two seconds, the coarsest
// clock of the file systems in use (FAT's).
constexpr std::int64_t kClockTickNs = 2'000'000'000;

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd(fd) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  const int fd;
};
using DescriptorRef = std::shared_ptr<const Descriptor>;
using FolderChain = std::vector<DescriptorRef>;  // the disk folder first

std::int64_t Nanoseconds(const timespec& time) {
  return std::int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

class HostFolder : public DiskFolder {
 public:
  explicit HostFolder(FolderChain chain) : chain(std::move(chain)) {
    struct stat status {};
    ::fstat(this->chain.back()->fd, &status);
    key_ = std::to_string(status.st_dev) + ':' + std::to_string(status.st_ino);
  }
  std::string Key() const override { return key_; }
  int Fd() const { return chain.back()->fd; }
  const FolderChain chain;

 private:
  std::string key_;
};

class HostReader : public DiskFileReader {
 public:
  explicit HostReader(int fd) : descriptor_(fd) {}
  std::uint64_t SizeBytes() override {
    struct stat status {};
    return ::fstat(descriptor_.fd, &status) == 0 ? std::uint64_t(status.st_size) : 0;
  }
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* target, std::size_t count) override {
    std::size_t done = 0;
    while (done < count) {
      const ssize_t got =
          ::pread(descriptor_.fd, target + done, count - done, off_t(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      done += std::size_t(got);
    }
    return done;
  }

 private:
  Descriptor descriptor_;
};

// Opens a regular file seen through an O_PATH descriptor for reading, by its name in its folder;
// nullptr when the name no longer leads to that same file.
std::unique_ptr<DiskFileReader> OpenSeenFile(const DescriptorRef& folder, const std::string& name,
                                             const struct stat& seen) {
  const int fd =
      ::openat(folder->fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto reader = std::make_unique<HostReader>(fd);
  struct stat now {};
  if (::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != seen.st_dev ||
      now.st_ino != seen.st_ino)
    return nullptr;
  return reader;
}

std::vector<std::string> SplitPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start < path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The outcome of one step: on a folder the chain was extended to it; a file is named by its
// folder's descriptor, its name there and what was seen of it.
struct Step {
  DiskNodeKind kind = DiskNodeKind::Missing;
  DescriptorRef fileFolder;
  std::string fileName;
  struct stat seen {};
};

Step Only(DiskNodeKind kind) {
  Step step;
  step.kind = kind;
  return step;
}

class HostFolderSource : public DiskSource {
 public:
  HostFolderSource(int rootFd, std::vector<std::string> realPath)
      : root_(std::make_shared<Descriptor>(rootFd)), realPath_(std::move(realPath)) {}

  std::shared_ptr<DiskFolder> Root() override {
    return std::make_shared<HostFolder>(FolderChain{root_});
  }

  std::vector<std::string> List(const DiskFolder& folder) override {
    std::vector<std::string> names;
    const int fd = ::openat(static_cast<const HostFolder&>(folder).Fd(), ".",
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return names;
    DIR* entries = ::fdopendir(fd);
    if (entries == nullptr) {
      ::close(fd);
      return names;
    }
    while (const dirent* entry = ::readdir(entries)) {
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
    ::closedir(entries);
    return names;
  }

  std::optional<std::uint64_t> ChangeStamp(const DiskFolder& folder) override {
    struct stat status {};
    if (::fstat(static_cast<const HostFolder&>(folder).Fd(), &status) != 0) return std::nullopt;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const std::int64_t changed = Nanoseconds(status.st_ctim);
    if (Nanoseconds(now) - changed < kClockTickNs) return std::nullopt;
    return std::uint64_t(changed);
  }

  DiskNode Find(const DiskFolder& folder, const std::string& hostName) override {
    FolderChain chain = static_cast<const HostFolder&>(folder).chain;
    int linksLeft = kMostLinks;
    Step step = Resolve(chain, hostName, linksLeft);
    switch (step.kind) {
      case DiskNodeKind::Folder:
        return {DiskNodeKind::Folder, std::make_shared<HostFolder>(std::move(chain)), nullptr};
      case DiskNodeKind::File:
        return {DiskNodeKind::File, nullptr, [step = std::move(step)] {
                  return OpenSeenFile(step.fileFolder, step.fileName, step.seen);
                }};
      default:
        return {step.kind, nullptr, nullptr};
    }
  }

 private:
  DescriptorRef root_;
  std::vector<std::string> realPath_;  // the disk folder's real path, by component

  // One host name in the folder at the end of `chain`, following a link.
  Step Resolve(FolderChain& chain, const std::string& name, int& linksLeft) {
    if (name == ".") return Only(DiskNodeKind::Folder);
    if (name == "..") {
      if (chain.size() == 1) return Only(DiskNodeKind::Outside);
      chain.pop_back();
      return Only(DiskNodeKind::Folder);
    }
    const int fd = ::openat(chain.back()->fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return {};
    auto entry = std::make_shared<const Descriptor>(fd);
    Step step;
    if (::fstat(fd, &step.seen) != 0) return {};
    if (S_ISLNK(step.seen.st_mode)) return FollowLink(chain, *entry, linksLeft);
    if (S_ISDIR(step.seen.st_mode)) {
      chain.push_back(std::move(entry));
      return Only(DiskNodeKind::Folder);
    }
    if (!S_ISREG(step.seen.st_mode)) return Only(DiskNodeKind::Other);
    step.kind = DiskNodeKind::File;
    step.fileFolder = chain.back();
    step.fileName = name;
    return step;
  }

  // The link's target, walked from the link's folder (or the disk folder for an absolute one
  // that lies inside it); the chain moves to a folder it reaches.
  Step FollowLink(FolderChain& chain, const Descriptor& link, int& linksLeft) {
    if (--linksLeft < 0) return {};
    char buffer[PATH_MAX];
    const ssize_t length = ::readlinkat(link.fd, "", buffer, sizeof buffer);
    if (length <= 0 || std::size_t(length) == sizeof buffer) return {};
    const std::string_view target(buffer, std::size_t(length));
    std::vector<std::string> parts = SplitPath(target);
    FolderChain walk = chain;
    if (target.front() == '/') {
      if (parts.size() < realPath_.size() ||
          !std::equal(realPath_.begin(), realPath_.end(), parts.begin()))
        return Only(DiskNodeKind::Outside);
      parts.erase(parts.begin(), parts.begin() + std::ptrdiff_t(realPath_.size()));
      walk = {root_};
    }
    Step step = Only(DiskNodeKind::Folder);
    for (const std::string& part : parts) {
      if (step.kind != DiskNodeKind::Folder) return {};  // a file or device in the middle
      step = Resolve(walk, part, linksLeft);
      if (step.kind == DiskNodeKind::Outside || step.kind == DiskNodeKind::Missing) return step;
    }
    if (target.back() == '/' && step.kind != DiskNodeKind::Folder) return {};
    if (step.kind == DiskNodeKind::Folder) chain = std::move(walk);
    return step;
  }
};

// A folder source seen through a keyhole: its root lists one host name and finds only that.
class OneFileSource : public DiskSource {
 public:
  OneFileSource(std::unique_ptr<DiskSource> folder, std::string hostName)
      : folder_(std::move(folder)), hostName_(std::move(hostName)) {}

  std::shared_ptr<DiskFolder> Root() override { return folder_->Root(); }
  std::vector<std::string> List(const DiskFolder&) override { return {hostName_}; }
  std::optional<std::uint64_t> ChangeStamp(const DiskFolder&) override { return 0; }
  DiskNode Find(const DiskFolder& folder, const std::string& hostName) override {
    if (hostName != hostName_) return {};
    return folder_->Find(folder, hostName);
  }

 private:
  std::unique_ptr<DiskSource> folder_;
  std::string hostName_;
};

}  // namespace

std::unique_ptr<DiskSource> MakeHostFileSource(const std::filesystem::path& folder,
                                               const std::string& hostName) {
  std::unique_ptr<DiskSource> source = MakeHostFolderSource(folder);
  if (source == nullptr) return nullptr;
  return std::make_unique<OneFileSource>(std::move(source), hostName);
}

std::unique_ptr<DiskFileReader> OpenHostFile(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto reader = std::make_unique<HostReader>(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return nullptr;
  return reader;
}

std::unique_ptr<DiskSource> MakeHostFolderSource(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  char* real = ::realpath(folder.c_str(), nullptr);
  if (real == nullptr) {
    ::close(fd);
    return nullptr;
  }
  std::vector<std::string> realPath = SplitPath(real);
  std::free(real);
  return std::make_unique<HostFolderSource>(fd, std::move(realPath));
}

}  // namespace platform
