#include "app/export_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/sha256.h"
#include "host/common/png_writer.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/dos_names.h"

namespace app {

namespace {

volatile std::sig_atomic_t interruptSignal = 0;
struct sigaction previousInt {
}, previousTerm{};

void NoteSignal(int signal) { interruptSignal = signal; }

// Writes all of `bytes` at the file's position; 0 or the errno of the failure.
int WriteAll(int fd, const void* bytes, std::size_t count) {
  const auto* at = static_cast<const std::uint8_t*>(bytes);
  for (std::size_t done = 0; done < count;) {
    const ssize_t written = ::write(fd, at + done, count - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return ENOSPC;
    done += std::size_t(written);
  }
  return 0;
}

std::string StagingName(const std::string& name) { return "." + name + ".part"; }

}  // namespace

InterruptibleExport::InterruptibleExport() {
  interruptSignal = 0;
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, &previousInt);
  ::sigaction(SIGTERM, &action, &previousTerm);
}

InterruptibleExport::~InterruptibleExport() {
  ::sigaction(SIGINT, &previousInt, nullptr);
  ::sigaction(SIGTERM, &previousTerm, nullptr);
}

void InterruptibleExport::Check() {
  if (interruptSignal != 0) throw ExportInterrupted(interruptSignal);
}

ExportFolder::ExportFolder(const std::filesystem::path& root, const std::string& filesFolder)
    : root_(root) {
  std::error_code error;
  if (!std::filesystem::exists(root, error)) {
    std::filesystem::create_directories(root, error);
    if (error) throw ExportWriteError("cannot make " + root.string() + ": " + error.message());
    madeRoot_ = true;
  }
  // A folder made here is opened only as itself; an OUT the user named may be a link to one.
  rootFd_ = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (madeRoot_ ? O_NOFOLLOW : 0));
  if (rootFd_ < 0) Fail("", errno);
  folders_[""] = rootFd_;
  MakeFolder(filesFolder);
}

ExportFolder::~ExportFolder() {
  for (const auto& [path, fd] : folders_) ::close(fd);
}

ExportFolder::Place ExportFolder::PlaceOf(const std::string& path) const {
  const std::string named = path.ends_with('/') ? path.substr(0, path.size() - 1) : path;
  const std::size_t slash = named.rfind('/');
  if (slash == std::string::npos) return {rootFd_, named};
  return {folders_.at(named.substr(0, slash)), named.substr(slash + 1)};
}

void ExportFolder::MakeFolder(const std::string& folder) {
  if (folders_.contains(folder)) return;
  const std::size_t slash = folder.rfind('/');
  if (slash != std::string::npos) MakeFolder(folder.substr(0, slash));
  const Place place = PlaceOf(folder);
  if (::mkdirat(place.folder, place.name.c_str(), 0755) != 0) Fail(folder, errno);
  written_.push_back(folder + "/");
  const int fd =
      ::openat(place.folder, place.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) Fail(folder, errno);
  folders_[folder] = fd;
}

void ExportFolder::Fail(const std::string& path, int error) const {
  throw ExportWriteError("cannot write " + (root_ / path).string() + ": " + std::strerror(error));
}

void ExportFolder::FailStaged(const std::string& path, int error) {
  const Place place = PlaceOf(path);
  ::unlinkat(place.folder, StagingName(place.name).c_str(), 0);
  Fail(path, error);
}

int ExportFolder::CreateStaged(const std::string& path) {
  InterruptibleExport::Check();
  if (const std::size_t slash = path.rfind('/'); slash != std::string::npos)
    MakeFolder(path.substr(0, slash));
  const Place place = PlaceOf(path);
  const std::string staged = StagingName(place.name);
  const int fd = ::openat(place.folder, staged.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) Fail(path, errno);
  written_.push_back(path.substr(0, path.size() - place.name.size()) + staged);
  return fd;
}

std::FILE* ExportFolder::Create(const std::string& path) {
  const int fd = CreateStaged(path);
  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) ::close(fd);
  return file;
}

WrittenFile ExportFolder::Publish(const std::string& path, std::string label) {
  InterruptibleExport::Check();
  const Place place = PlaceOf(path);
  const std::string staged = StagingName(place.name);
  struct stat status {};
  if (::fstatat(place.folder, staged.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) Fail(path, errno);
  // Named without replacing what may have been put there meanwhile.
  int named =
      ::renameat2(place.folder, staged.c_str(), place.folder, place.name.c_str(), RENAME_NOREPLACE);
  if (named != 0 && errno == EINVAL) {
    named = ::linkat(place.folder, staged.c_str(), place.folder, place.name.c_str(), 0);
    if (named == 0) ::unlinkat(place.folder, staged.c_str(), 0);
  }
  if (named != 0) Fail(path, errno);
  written_.push_back(path);
  return {path, std::uint64_t(status.st_size), std::move(label)};
}

WrittenFile ExportFolder::Write(const std::string& path, std::string_view bytes,
                                std::string label) {
  const int fd = CreateStaged(path);
  int failure = WriteAll(fd, bytes.data(), bytes.size());
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) FailStaged(path, failure);
  return Publish(path, std::move(label));
}

WrittenFile ExportFolder::WritePng(const std::string& path, const platform::IndexedFrame& frame,
                                   std::string label) {
  const std::vector<std::uint8_t> png = host::PngBytes(frame);
  if (png.empty()) throw ExportWriteError("no picture to write to " + (root_ / path).string());
  WrittenFile written =
      Write(path, {reinterpret_cast<const char*>(png.data()), png.size()}, std::move(label));
  written.width = frame.width;
  written.height = frame.height;
  return written;
}

void ExportFolder::RemoveWritten() {
  for (auto path = written_.rbegin(); path != written_.rend(); ++path) {
    const Place place = PlaceOf(*path);
    ::unlinkat(place.folder, place.name.c_str(), path->ends_with('/') ? AT_REMOVEDIR : 0);
  }
  written_.clear();
  if (madeRoot_) ::rmdir(root_.c_str());
}

namespace {

constexpr std::size_t kCopyBlockBytes = 64 * 1024;

}  // namespace

WrittenFile ExportFolder::Copy(const std::string& path, platform::DiskFileReader& source,
                               std::string label, std::string& sha256) {
  const int fd = CreateStaged(path);
  Sha256 digest;
  std::vector<std::uint8_t> block(kCopyBlockBytes);
  std::uint64_t copied = 0;
  int failure = 0;
  for (std::size_t count;
       failure == 0 && (count = source.ReadAt(copied, block.data(), block.size())) > 0;
       copied += count) {
    digest.Update(block.data(), count);
    const bool zeros = std::all_of(block.begin(), block.begin() + std::ptrdiff_t(count),
                                   [](std::uint8_t byte) { return byte == 0; });
    if (zeros)
      failure = ::lseek(fd, off_t(count), SEEK_CUR) < 0 ? errno : 0;
    else
      failure = WriteAll(fd, block.data(), count);
  }
  if (failure == 0 && ::ftruncate(fd, off_t(copied)) != 0) failure = errno;
  if (::close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) FailStaged(path, failure);
  sha256 = digest.Hex();
  return Publish(path, std::move(label));
}

void VisitDiskFiles(const DiskFileVisit& visit, const std::string& dosFolder) {
  for (const platform::DiskName& name : platform::ListDiskNames(dosFolder)) {
    if (!name.chosen || !name.dosName) continue;
    const std::string dosPath =
        dosFolder.empty() ? *name.dosName : dosFolder + "\\" + *name.dosName;
    const platform::DiskOpen opened = platform::OpenDiskFile(dosPath);
    if (opened.dosError == 0)
      visit(dosPath, *opened.file);
    else if (dosPath.size() <= platform::kDosPathLimit)  // a folder
      VisitDiskFiles(visit, dosPath);
  }
}

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
  Sha256 digest;
  digest.Update(bytes.data(), bytes.size());
  return digest.Hex();
}

std::string SafeFileName(std::string_view utf8Name) {
  std::string name;
  for (const char c : utf8Name) {
    if ((c & 0xC0) == 0x80) continue;  // a UTF-8 continuation byte: its letter has its '_'
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    name += plain ? c : '_';
  }
  if (name.empty() || name.find_first_not_of('.') == std::string::npos) name = "_" + name;
  return name;
}

std::string SafeFilePath(std::string_view utf8DosPath) {
  std::string path;
  for (std::size_t start = 0; start <= utf8DosPath.size();) {
    std::size_t end = utf8DosPath.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = utf8DosPath.size();
    if (end > start)
      path += (path.empty() ? "" : "/") + SafeFileName(utf8DosPath.substr(start, end - start));
    start = end + 1;
  }
  return path.empty() ? SafeFileName("") : path;
}

std::filesystem::path ResolvedPath(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path resolved =
      std::filesystem::weakly_canonical(std::filesystem::absolute(path), error);
  if (resolved.has_parent_path() && resolved.filename().empty()) resolved = resolved.parent_path();
  return resolved;
}

bool PathInside(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  const std::filesystem::path a = ResolvedPath(inner), b = ResolvedPath(outer);
  return std::mismatch(b.begin(), b.end(), a.begin(), a.end()).first == b.end();
}

}  // namespace app
