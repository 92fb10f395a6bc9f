// The memory source: a folder is a path prefix ending in '/' ("" for the root); its entries are
// the distinct next components of the paths under it.

#include "platform/runtime/memory_source.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

namespace platform {
namespace {

// A file's bytes, and the vector that holds them unless they are static.
struct FileBytes {
  std::shared_ptr<const std::vector<std::uint8_t>> owner;
  std::span<const std::uint8_t> bytes;
};

class MemoryFolder : public DiskFolder {
 public:
  explicit MemoryFolder(std::string prefix) : prefix(std::move(prefix)) {}
  std::string Key() const override { return prefix; }
  const std::string prefix;
};

class MemoryReader : public DiskFileReader {
 public:
  explicit MemoryReader(FileBytes bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t SizeBytes() override { return bytes_.bytes.size(); }
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* target, std::size_t count) override {
    if (offset >= bytes_.bytes.size()) return 0;
    const std::size_t done = std::min<std::uint64_t>(count, bytes_.bytes.size() - offset);
    std::memcpy(target, bytes_.bytes.data() + offset, done);
    return done;
  }

 private:
  FileBytes bytes_;
};

class MemorySource : public DiskSource {
 public:
  explicit MemorySource(std::map<std::string, FileBytes> files) : files_(std::move(files)) {}

  std::shared_ptr<DiskFolder> Root() override { return std::make_shared<MemoryFolder>(""); }

  std::vector<std::string> List(const DiskFolder& folder) override {
    const std::string& prefix = static_cast<const MemoryFolder&>(folder).prefix;
    std::vector<std::string> names;
    for (auto file = files_.lower_bound(prefix);
         file != files_.end() && file->first.starts_with(prefix); ++file) {
      std::string_view rest = std::string_view(file->first).substr(prefix.size());
      std::string name(rest.substr(0, rest.find('/')));
      if (names.empty() || names.back() != name) names.push_back(std::move(name));
    }
    return names;
  }

  std::optional<std::uint64_t> ChangeStamp(const DiskFolder&) override { return 0; }

  DiskNode Find(const DiskFolder& folder, const std::string& hostName) override {
    const std::string path = static_cast<const MemoryFolder&>(folder).prefix + hostName;
    if (auto file = files_.find(path); file != files_.end()) {
      FileBytes bytes = file->second;
      return {DiskNodeKind::File, nullptr,
              [bytes] { return std::make_unique<MemoryReader>(bytes); }};
    }
    auto below = files_.lower_bound(path + '/');
    if (below != files_.end() && below->first.starts_with(path + '/'))
      return {DiskNodeKind::Folder, std::make_shared<MemoryFolder>(path + '/'), nullptr};
    return {};
  }

 private:
  std::map<std::string, FileBytes> files_;
};

}  // namespace

std::unique_ptr<DiskSource> MakeMemorySource(
    std::map<std::string, std::vector<std::uint8_t>> files) {
  std::map<std::string, FileBytes> held;
  for (auto& [path, bytes] : files) {
    auto owner = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    held.emplace(path, FileBytes{owner, *owner});
  }
  return std::make_unique<MemorySource>(std::move(held));
}

std::unique_ptr<DiskSource> MakeStaticMemorySource(
    const std::map<std::string, std::span<const std::uint8_t>>& files) {
  std::map<std::string, FileBytes> held;
  for (const auto& [path, bytes] : files) held.emplace(path, FileBytes{nullptr, bytes});
  return std::make_unique<MemorySource>(std::move(held));
}

}  // namespace platform
