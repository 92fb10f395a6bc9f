// The archive source. The archive is opened once, by the mount, and every later pass reads
// through that one descriptor, so that a file renamed over the archive during a run is never
// read.
//
// The mount lists the entries in one pass. Where a format must be read through to reach its
// next entry (tar and cpio with a compression filter, 7z, cab, lzh, rar, ...), that pass also takes
// every entry's data, checks that it decompresses (such an archive damaged is refused here, not in
// the middle of a run) and keeps it in a cache of at most 64 MB; all the bytes the pass
// decompresses, kept or not, are bounded by 1000 times the archive's size and by 4 GiB, beyond
// which the archive is refused. Formats with random access (zip, iso9660) are only
// listed: an entry is decompressed when it is first opened, its checksum checked at its end, and
// damage found then makes the open fail (DOS error 5) with one line naming the entry; `check`
// has every entry read at the mount. An entry that does not fit the cache is decompressed again,
// from its start, as it is read (a backward seek starts it over). The cache gives room to
// entries being read first: entries no reader holds are evicted before any other.
//
// An entry of 2 GiB or more, or one that expands more than 1000 : 1 after its first MiB, is never
// read past that point: opening it fails (DOS error 5) with one line on standard error.
//
// Names are kept as a tree of components, linear in their bytes. A name whose DOS path below the
// disk is longer than DOS reaches (64 characters of 8.3 components and backslashes), or with a
// component longer than a host name can be (255 bytes), is listed as unreachable, shortened, and
// kept no further (one of more than 64 components already at the listing); so is a link whose
// target is longer than a host path can be (4096 bytes). Links are resolved here, within the disk,
// by walking the tree from the link's own folder, each target once (an absolute target, or one that
// climbs out of the disk, leads outside and finds nothing), at most 40 links for one name. Hard
// links read their target's data; one whose target lies outside the disk leads outside. cpio's newc
// format stores a hard-linked file's data with its last name: the data belongs to every name. "."
// and
// "./" entries are the root.

#include "archive/archive_source.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <optional>
#include <string_view>

#include "platform/runtime/archive_rules.h"
#include "platform/runtime/cp437.h"
#include "platform/runtime/dos_names.h"

namespace disk_archive {
namespace {

using platform::DiskFileReader;
using platform::DiskFolder;
using platform::DiskNode;
using platform::DiskNodeKind;

constexpr std::uint64_t kCacheBytes = 64ull << 20;
constexpr std::uint64_t kMountExpansionLimit = 1000;  // times the archive's size
constexpr std::uint64_t kMountCeilingBytes = 4ull << 30;
constexpr std::uint64_t kHeaderBytes = 512;  // charged for every entry's header beside its name
constexpr int kLinkLimit = 40;
constexpr std::size_t kChunkBytes = 64 << 10;
// Components of a name kept at the listing, before the disk is chosen: a disk folder and, below
// it, the 32 that a DOS path reaches at most (each takes a character and a backslash of its 64).
constexpr std::size_t kDeepestPath = platform::kDosPathLimit;
constexpr std::size_t kLongestComponent = 255;    // bytes
constexpr std::size_t kLongestLinkTarget = 4096;  // bytes
constexpr std::size_t kShownNameBytes = 80;

// libarchive converts names to the locale's character set. It runs under C.UTF-8 for as long as
// this scope lasts (on this thread only), so that every name comes out as UTF-8.
class Utf8Names {
 public:
  Utf8Names() : utf8_(newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr)) {
    if (utf8_ != nullptr) previous_ = uselocale(utf8_);
  }
  ~Utf8Names() {
    if (utf8_ == nullptr) return;
    uselocale(previous_);
    freelocale(utf8_);
  }
  Utf8Names(const Utf8Names&) = delete;
  Utf8Names& operator=(const Utf8Names&) = delete;

 private:
  locale_t utf8_;
  locale_t previous_ = nullptr;
};

// libarchive reads a name without the UTF-8 flag as code page 437. The name as the code page
// 437 bytes it was read from, when those are a UTF-8 name by platform::IsUnflaggedUtf8Name (the
// rule the web page follows too); else the name as it is.
std::string UnixZipName(const std::string& name) {
  std::string bytes;
  for (std::size_t at = 0; at < name.size();) {
    const std::optional<std::uint8_t> byte =
        platform::Cp437FromUnicode(platform::DecodeUtf8(name, at));
    if (!byte) return name;
    bytes += char(*byte);
  }
  return platform::IsUnflaggedUtf8Name(bytes) ? bytes : name;
}

// The archive file, opened once; every pass reads it through this descriptor.
class ArchiveFile {
 public:
  explicit ArchiveFile(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)) {
    struct stat status {};
    if (fd_ >= 0 && ::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode)) {
      sizeBytes = std::uint64_t(status.st_size);
      opened = true;
    }
  }
  ~ArchiveFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;

  la_ssize_t ReadAt(std::uint64_t offset, void* target, std::size_t count) const {
    for (;;) {
      const ssize_t got = ::pread(fd_, target, count, off_t(offset));
      if (got >= 0 || errno != EINTR) return got;
    }
  }

  bool opened = false;
  std::uint64_t sizeBytes = 0;

 private:
  int fd_;
};

// An archive opened for one pass through its entries, reading the archive file at a position
// of its own.
class Reader {
 public:
  explicit Reader(std::shared_ptr<const ArchiveFile> file)
      : file_(std::move(file)), handle_(archive_read_new()), buffer_(kChunkBytes) {
    // The formats disk magazines travel in, not all of libarchive's: its mtree reader takes any
    // text file for an archive (naming host files for the entries' data), its empty reader an
    // empty file; both are files that are no disk.
    for (const auto support : {archive_read_support_format_7zip, archive_read_support_format_cab,
                               archive_read_support_format_cpio,
                               archive_read_support_format_iso9660, archive_read_support_format_lha,
                               archive_read_support_format_rar, archive_read_support_format_rar5,
                               archive_read_support_format_tar, archive_read_support_format_zip})
      support(handle_);
    archive_read_support_filter_all(handle_);
    // Names without the UTF-8 flag are code page 437, as DOS archivers wrote them.
    archive_read_set_options(handle_, "zip:hdrcharset=CP437,lha:hdrcharset=CP437");
    archive_read_set_callback_data(handle_, this);
    archive_read_set_read_callback(handle_, ReadNext);
    archive_read_set_skip_callback(handle_, Skip);
    archive_read_set_seek_callback(handle_, Seek);
    opened_ = archive_read_open1(handle_) == ARCHIVE_OK;
  }
  ~Reader() { archive_read_free(handle_); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool Opened() const { return opened_; }
  struct archive* Handle() {
    return handle_;
  }
  // libarchive's reason, on one line (some of its reasons end in a line break).
  std::string Error() const {
    const char* text = archive_error_string(handle_);
    std::string reason = text != nullptr ? text : "unreadable";
    reason.erase(reason.find_last_not_of(" \n") + 1);
    return reason;
  }
  // Bytes taken from the archive file so far.
  std::uint64_t RawBytes() { return std::uint64_t(archive_filter_bytes(handle_, -1)); }

  // True for the formats whose entries are reached without decompressing the ones before.
  // 7z and cab are not among them: their entries may share one compressed stream (a solid 7z,
  // a cab's folder), which an entry's pass decompresses from its start, and libarchive does not
  // tell whether they do.
  bool RandomAccess() {
    const int format = archive_format(handle_) & ARCHIVE_FORMAT_BASE_MASK;
    return format == ARCHIVE_FORMAT_ZIP || format == ARCHIVE_FORMAT_ISO9660;
  }
  // True when skipping an entry's data costs no decompression: random access, or tar and cpio
  // without a compression filter.
  bool SkipsCheaply() {
    if (RandomAccess()) return true;
    const int format = archive_format(handle_) & ARCHIVE_FORMAT_BASE_MASK;
    return archive_filter_code(handle_, 0) == ARCHIVE_FILTER_NONE &&
           (format == ARCHIVE_FORMAT_TAR || format == ARCHIVE_FORMAT_CPIO);
  }

  // The next entry; nullptr at the end or on an error (then `failed`).
  struct archive_entry* Next() {
    struct archive_entry* entry = nullptr;
    const int status = archive_read_next_header(handle_, &entry);
    if (status == ARCHIVE_EOF) return nullptr;
    if (status < ARCHIVE_WARN) {
      failed = true;
      return nullptr;
    }
    return entry;
  }
  // Moves to the entry at `position`, counted from 0; false when there is none.
  bool MoveTo(int position) {
    for (int place = 0; Next() != nullptr; ++place)
      if (place == position) return true;
    return false;
  }
  bool failed = false;

 private:
  static la_ssize_t ReadNext(struct archive*, void* self, const void** buffer) {
    auto& reader = *static_cast<Reader*>(self);
    const la_ssize_t got =
        reader.file_->ReadAt(reader.at_, reader.buffer_.data(), reader.buffer_.size());
    if (got > 0) reader.at_ += std::uint64_t(got);
    *buffer = reader.buffer_.data();
    return got;
  }
  static la_int64_t Skip(struct archive*, void* self, la_int64_t request) {
    auto& reader = *static_cast<Reader*>(self);
    const std::uint64_t left =
        reader.file_->sizeBytes - std::min(reader.at_, reader.file_->sizeBytes);
    const std::uint64_t skipped = std::min(std::uint64_t(std::max<la_int64_t>(request, 0)), left);
    reader.at_ += skipped;
    return la_int64_t(skipped);
  }
  static la_int64_t Seek(struct archive*, void* self, la_int64_t offset, int whence) {
    auto& reader = *static_cast<Reader*>(self);
    const la_int64_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? la_int64_t(reader.at_)
                                                 : la_int64_t(reader.file_->sizeBytes);
    if (offset < -base) return ARCHIVE_FATAL;
    reader.at_ = std::uint64_t(base + offset);
    return la_int64_t(reader.at_);
  }

  std::shared_ptr<const ArchiveFile> file_;
  struct archive* handle_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t at_ = 0;
  bool opened_ = false;
};

// What the mount's pass may decompress; `Charge` false once it is spent.
class Budget {
 public:
  explicit Budget(std::uint64_t bytes) : left_(bytes) {}
  bool Charge(std::uint64_t bytes) {
    if (bytes > left_) {
      left_ = 0;
      spent = true;
      return false;
    }
    left_ -= bytes;
    return true;
  }
  bool spent = false;

 private:
  std::uint64_t left_;
};

// An entry's data as one pass decompresses it, watching the entry's limits and, in the mount's
// pass, the budget.
class DataStream {
 public:
  DataStream(Reader& reader, Budget* budget)
      : reader_(reader), budget_(budget), rawStart_(reader.RawBytes()) {}

  // Up to `count` bytes; 0 at the end. Sets `refusal` or `failed` and gives 0 when it must stop.
  std::size_t Read(std::uint8_t* target, std::size_t count) {
    if (!refusal.empty() || failed) return 0;
    const la_ssize_t got = archive_read_data(reader_.Handle(), target, count);
    if (got < 0) {
      failed = true;
      return 0;
    }
    if (budget_ != nullptr && !budget_->Charge(std::uint64_t(got))) return 0;
    produced_ += std::uint64_t(got);
    refusal =
        platform::RefusalText(platform::RefusalAfter(produced_, reader_.RawBytes() - rawStart_));
    return refusal.empty() ? std::size_t(got) : 0;
  }

  // Reads the rest of the entry and throws it away, within the budget alone: what a format
  // without cheap skips needs to reach its next entry.
  void Drain() {
    std::vector<std::uint8_t> chunk(kChunkBytes);
    for (;;) {
      const la_ssize_t got = archive_read_data(reader_.Handle(), chunk.data(), chunk.size());
      if (got < 0) failed = true;
      if (got <= 0 || (budget_ != nullptr && !budget_->Charge(std::uint64_t(got)))) return;
    }
  }

  std::string refusal;
  bool failed = false;

 private:
  Reader& reader_;
  Budget* budget_;
  std::uint64_t rawStart_;
  std::uint64_t produced_ = 0;
};

enum class EntryType { File, Folder, Symlink, Hardlink, Other };

struct Entry {
  std::string path;  // within the disk, '/' between folders
  EntryType type = EntryType::File;
  std::string linkTarget;  // Symlink: as stored; Hardlink: a path within the disk, "" outside
  int position = 0;        // the entry's place in the archive, counted from 0
  std::uint64_t sizeBytes = 0;
  bool sizeKnown = false;  // the header gave sizeBytes
  bool verified = false;   // read through to its end once: sizeBytes is exact, the data sound
  std::string refusal;     // why it may not be read; empty when it may
  bool told = false;       // the refusal was reported on standard error
  std::shared_ptr<const std::vector<std::uint8_t>> cached;
};

// The decompressed bytes kept between opens; the least recently used go first, and among them
// those no reader holds.
class Cache {
 public:
  // Room for `bytes` more, made by evicting; false when even that cannot make it.
  bool MakeRoom(std::uint64_t bytes, std::vector<Entry>& entries) {
    if (bytes > kCacheBytes) return false;
    for (const bool evictHeld : {false, true}) {
      for (auto at = order_.begin(); used_ + bytes > kCacheBytes && at != order_.end();) {
        Entry& entry = entries[*at];
        if (!evictHeld && entry.cached.use_count() > 1) {
          ++at;
          continue;
        }
        used_ -= entry.cached->size();
        entry.cached.reset();
        at = order_.erase(at);
      }
    }
    return used_ + bytes <= kCacheBytes;
  }

  void Add(int index, Entry& entry, std::vector<std::uint8_t> bytes) {
    used_ += bytes.size();
    entry.cached = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    order_.push_back(index);
  }

  // An entry's bytes already kept, at a new index.
  void Adopt(int index, const Entry& entry) {
    used_ += entry.cached->size();
    order_.push_back(index);
  }

  void Touch(int index) {
    order_.remove(index);
    order_.push_back(index);
  }

 private:
  std::list<int> order_;
  std::uint64_t used_ = 0;
};

class CachedReader : public DiskFileReader {
 public:
  explicit CachedReader(std::shared_ptr<const std::vector<std::uint8_t>> bytes)
      : bytes_(std::move(bytes)) {}
  std::uint64_t SizeBytes() override { return bytes_->size(); }
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* target, std::size_t count) override {
    if (offset >= bytes_->size()) return 0;
    const std::size_t done = std::size_t(std::min<std::uint64_t>(count, bytes_->size() - offset));
    std::memcpy(target, bytes_->data() + offset, done);
    return done;
  }

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> bytes_;
};

// An entry too large for the cache, decompressed as it is read.
class StreamingReader : public DiskFileReader {
 public:
  StreamingReader(std::shared_ptr<const ArchiveFile> file, int position, std::uint64_t sizeBytes)
      : file_(std::move(file)), position_(position), sizeBytes_(sizeBytes) {}

  std::uint64_t SizeBytes() override { return sizeBytes_; }

  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* target, std::size_t count) override {
    Utf8Names names;
    if (stream_ == nullptr || offset < at_) Restart();
    if (stream_ == nullptr) return 0;
    std::vector<std::uint8_t> skipped(kChunkBytes);
    while (at_ < offset) {
      const std::size_t got = stream_->Read(
          skipped.data(), std::size_t(std::min<std::uint64_t>(kChunkBytes, offset - at_)));
      if (got == 0) return 0;
      at_ += got;
    }
    std::size_t done = 0;
    while (done < count) {
      const std::size_t got = stream_->Read(target + done, count - done);
      if (got == 0) break;
      done += got;
    }
    at_ += done;
    return done;
  }

 private:
  void Restart() {
    stream_.reset();
    reader_ = std::make_unique<Reader>(file_);
    at_ = 0;
    if (reader_->Opened() && reader_->MoveTo(position_))
      stream_ = std::make_unique<DataStream>(*reader_, nullptr);
  }

  std::shared_ptr<const ArchiveFile> file_;
  int position_;
  std::uint64_t sizeBytes_;
  std::unique_ptr<Reader> reader_;
  std::unique_ptr<DataStream> stream_;
  std::uint64_t at_ = 0;
};

// The components of a stored name, "." and empty ones left out; nullopt for an absolute name
// or one with a ".." component.
std::optional<std::vector<std::string_view>> Components(std::string_view stored) {
  if (stored.starts_with('/')) return std::nullopt;
  std::vector<std::string_view> parts;
  while (!stored.empty()) {
    const std::size_t slash = stored.find('/');
    const std::string_view part = stored.substr(0, slash);
    stored = slash == std::string_view::npos ? std::string_view{} : stored.substr(slash + 1);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.push_back(part);
  }
  return parts;
}

using Parts = std::vector<std::string_view>;

std::string Joined(const std::vector<std::string_view>& parts) {
  std::string joined;
  for (const std::string_view part : parts) {
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined;
}

// A stored name as a path within the archive; nullopt as for Components.
std::optional<std::string> CleanPath(std::string_view stored) {
  const auto parts = Components(stored);
  if (!parts) return std::nullopt;
  return Joined(*parts);
}

// True when DOS could reach a path of these components, `depth` of them at most.
bool Reachable(const std::vector<std::string_view>& parts, std::size_t depth) {
  return parts.size() <= depth &&
         std::all_of(parts.begin(), parts.end(),
                     [](std::string_view part) { return part.size() <= kLongestComponent; });
}

// A name as a message shows it: at most kShownNameBytes of it, cut between characters.
std::string Shown(std::string_view name) {
  if (name.size() <= kShownNameBytes) return std::string(name);
  std::size_t cut = kShownNameBytes;
  while (cut > 0 && (std::uint8_t(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut)) + "… (" + std::to_string(name.size()) + " bytes)";
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

EntryType TypeOf(struct archive_entry* entry) {
  if (archive_entry_hardlink(entry) != nullptr) return EntryType::Hardlink;
  switch (archive_entry_filetype(entry)) {
    case AE_IFREG:
      return EntryType::File;
    case AE_IFDIR:
      return EntryType::Folder;
    case AE_IFLNK:
      return EntryType::Symlink;
    default:
      return EntryType::Other;
  }
}

bool LinksToItself(const Entry& entry) {
  return entry.type == EntryType::Hardlink && entry.linkTarget == entry.path;
}

// A folder of the disk's tree, or an entry in it.
struct Node {
  int parent = -1;  // -1 for the root
  int entry = -1;   // the entry stored under this name; -1 for a folder only implied by others
  std::map<std::string, int, std::less<>> children;
};

class ArchiveFolder : public DiskFolder {
 public:
  explicit ArchiveFolder(int node) : node(node) {}
  std::string Key() const override { return std::to_string(node); }
  const int node;
};

// Where a name leads: a node of the tree, outside the disk, or nowhere.
struct Reached {
  DiskNodeKind kind = DiskNodeKind::Missing;
  int node = -1;
};

class ArchiveSource : public platform::DiskSource {
 public:
  ArchiveSource(std::shared_ptr<const ArchiveFile> file, std::vector<Entry> entries)
      : file_(std::move(file)), entries_(std::move(entries)), nodes_(1) {
    for (int i = 0; i < int(entries_.size()); ++i) {
      int at = 0;
      for (const std::string_view part : Components(entries_[i].path).value_or(Parts{})) {
        auto [child, added] =
            nodes_[at].children.try_emplace(std::string(part), int(nodes_.size()));
        if (added) nodes_.push_back({at, -1, {}});
        at = child->second;
      }
      // The last of the same name wins, but for a hard link to its own name (tar stores a file
      // given twice so): that is the entry before it.
      if (nodes_[at].entry < 0 || !LinksToItself(entries_[i])) nodes_[at].entry = i;
    }
    for (Entry& entry : entries_)
      if (entry.type == EntryType::Hardlink) ResolveHardLink(entry);
  }

  Cache cache;

  std::vector<Entry>& Entries() { return entries_; }

  std::shared_ptr<DiskFolder> Root() override { return std::make_shared<ArchiveFolder>(0); }

  std::vector<std::string> List(const DiskFolder& folder) override {
    std::vector<std::string> names;
    for (const auto& [name, child] : nodes_[FolderNode(folder)].children) names.push_back(name);
    return names;
  }

  std::optional<std::uint64_t> ChangeStamp(const DiskFolder&) override { return 0; }

  // The paths of the links, symbolic or hard, whose targets lie outside the disk.
  std::vector<std::string> LinksLeadingOut() {
    std::vector<std::string> out;
    for (int node = 0; node < int(nodes_.size()); ++node) {
      const int index = nodes_[node].entry;
      if (index < 0) continue;
      const Entry& entry = entries_[index];
      int linksLeft = kLinkLimit;
      if ((entry.type == EntryType::Symlink &&
           Follow(node, linksLeft).kind == DiskNodeKind::Outside) ||
          (entry.type == EntryType::Hardlink && entry.linkTarget.empty()))
        out.push_back(Shown(entry.path));
    }
    return out;
  }

  DiskNode Find(const DiskFolder& folder, const std::string& hostName) override {
    const Node& at = nodes_[FolderNode(folder)];
    const auto child = at.children.find(hostName);
    if (child == at.children.end()) return {};
    int linksLeft = kLinkLimit;
    const Reached reached = Follow(child->second, linksLeft);
    if (reached.kind != DiskNodeKind::File) {
      const bool folderNode = reached.kind == DiskNodeKind::Folder;
      return {reached.kind, folderNode ? std::make_shared<ArchiveFolder>(reached.node) : nullptr,
              nullptr};
    }
    const int index = entries_[nodes_[reached.node].entry].type == EntryType::Hardlink
                          ? hardLinkFiles_.at(nodes_[reached.node].entry)
                          : nodes_[reached.node].entry;
    return {DiskNodeKind::File, nullptr, [this, index] { return Open(index); }};
  }

 private:
  static int FolderNode(const DiskFolder& folder) {
    return static_cast<const ArchiveFolder&>(folder).node;
  }

  // What the tree holds at `node`, following a symbolic link found there.
  Reached Follow(int node, int& linksLeft) const {
    const int index = nodes_[node].entry;
    if (index < 0) return {DiskNodeKind::Folder, node};
    const Entry& entry = entries_[index];
    switch (entry.type) {
      case EntryType::Folder:
        return {DiskNodeKind::Folder, node};
      case EntryType::File:
        return {DiskNodeKind::File, node};
      case EntryType::Hardlink:
        if (entry.linkTarget.empty()) return {DiskNodeKind::Outside, -1};
        return {hardLinkFiles_.contains(index) ? DiskNodeKind::File : DiskNodeKind::Missing, node};
      case EntryType::Symlink:
        if (--linksLeft < 0) return {};
        return Walk(nodes_[node].parent, entry.linkTarget, linksLeft);
      case EntryType::Other:
        return {DiskNodeKind::Other, node};
    }
    return {};
  }

  // A link's target walked from the folder `from`, each component once.
  Reached Walk(int from, std::string_view target, int& linksLeft) const {
    if (target.starts_with('/')) return {DiskNodeKind::Outside, -1};
    Reached at{DiskNodeKind::Folder, from};
    while (!target.empty()) {
      const std::size_t slash = target.find('/');
      const std::string_view part = target.substr(0, slash);
      target = slash == std::string_view::npos ? std::string_view{} : target.substr(slash + 1);
      if (part.empty() || part == ".") continue;
      if (at.kind != DiskNodeKind::Folder) return {};  // a file in the middle
      if (part == "..") {
        if (at.node == 0) return {DiskNodeKind::Outside, -1};
        at.node = nodes_[at.node].parent;
        continue;
      }
      const auto child = nodes_[at.node].children.find(part);
      if (child == nodes_[at.node].children.end()) return {};
      at = Follow(child->second, linksLeft);
      if (at.kind == DiskNodeKind::Outside || at.kind == DiskNodeKind::Missing) return at;
    }
    return at;
  }

  // Finds the file a hard link reads, through other hard links.
  void ResolveHardLink(const Entry& link) {
    const int linkIndex = int(&link - entries_.data());
    std::string_view target = link.linkTarget;
    for (int hops = 0; hops < kLinkLimit && !target.empty(); ++hops) {
      int at = 0;
      for (const std::string_view part : Components(target).value_or(Parts{})) {
        const auto child = nodes_[at].children.find(part);
        if (child == nodes_[at].children.end()) return;
        at = child->second;
      }
      const int index = nodes_[at].entry;
      if (index < 0) return;
      if (entries_[index].type == EntryType::File) {
        hardLinkFiles_[linkIndex] = index;
        return;
      }
      if (entries_[index].type != EntryType::Hardlink) return;
      target = entries_[index].linkTarget;
    }
  }

  std::unique_ptr<DiskFileReader> Open(int index) {
    Entry& entry = entries_[index];
    if (entry.refusal.empty() && entry.cached == nullptr &&
        (!entry.verified || cache.MakeRoom(entry.sizeBytes, entries_)))
      Fill(index);
    if (!entry.refusal.empty()) {
      if (!entry.told)
        std::fprintf(stderr, "diskmag: %s in the archive is not read: %s\n",
                     Shown(entry.path).c_str(), entry.refusal.c_str());
      entry.told = true;
      return nullptr;
    }
    if (entry.cached != nullptr) {
      cache.Touch(index);
      return std::make_unique<CachedReader>(entry.cached);
    }
    return std::make_unique<StreamingReader>(file_, entry.position, entry.sizeBytes);
  }

  // Decompresses an entry into the cache when it fits, or through to its end when it does not,
  // so that its damage or its refusal is known before its first byte is read.
  void Fill(int index) {
    Utf8Names names;
    Entry& entry = entries_[index];
    Reader reader(file_);
    if (!reader.Opened() || !reader.MoveTo(entry.position)) {
      entry.refusal = "it is damaged (" + reader.Error() + ")";
      return;
    }
    DataStream stream(reader, nullptr);
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> chunk(kChunkBytes);
    std::uint64_t sizeBytes = 0;
    bool keep = true;
    for (;;) {
      const std::size_t got = stream.Read(chunk.data(), chunk.size());
      if (got == 0) break;
      sizeBytes += got;
      keep = keep && sizeBytes <= kCacheBytes;
      if (!keep) bytes = {};
      if (keep) bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(got));
    }
    if (stream.failed) {
      entry.refusal = "it is damaged (" + reader.Error() + ")";
      return;
    }
    entry.refusal = stream.refusal;
    entry.sizeBytes = sizeBytes;
    entry.verified = entry.refusal.empty();
    if (keep && entry.refusal.empty() && cache.MakeRoom(bytes.size(), entries_))
      cache.Add(index, entry, std::move(bytes));
  }

  std::shared_ptr<const ArchiveFile> file_;
  std::vector<Entry> entries_;
  std::vector<Node> nodes_;           // the root first
  std::map<int, int> hardLinkFiles_;  // a hard link's entry → the file entry it reads
};

// Everything the mount learns from its one pass.
struct Listing {
  std::vector<Entry> entries;  // paths within the archive
  std::vector<std::string> unreachable;
  std::vector<std::string> duplicates;
  std::vector<std::string> damaged;
  std::string error;
};

// Takes the data of the entry just read: into `entry` (size, refusal) and the cache when it
// fits. A refused entry is read no further; where the format cannot skip it cheaply, the rest
// is read through within the budget. False when the archive is damaged there.
bool TakeData(Reader& reader, Budget& budget, Entry& entry, std::vector<Entry>& entries,
              Cache& cache, int index) {
  DataStream stream(reader, &budget);
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> chunk(kChunkBytes);
  bool keep = true;
  entry.sizeBytes = 0;
  for (;;) {
    const std::size_t got = stream.Read(chunk.data(), chunk.size());
    if (got == 0) break;
    entry.sizeBytes += got;
    keep = keep && bytes.size() + got <= kCacheBytes;
    if (!keep) bytes = {};
    if (keep) bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(got));
  }
  if (stream.failed) return false;
  entry.refusal = stream.refusal;
  entry.verified = entry.refusal.empty() && !budget.spent;
  if (!entry.refusal.empty() && !reader.SkipsCheaply()) stream.Drain();
  if (stream.failed) return false;
  if (keep && entry.verified && cache.MakeRoom(bytes.size(), entries))
    cache.Add(index, entry, std::move(bytes));
  return true;
}

// Passes over the data of an entry that is not kept: skipped where that is cheap, else read
// through within the budget.
void PassOver(Reader& reader, Budget& budget) {
  if (reader.SkipsCheaply()) {
    archive_read_data_skip(reader.Handle());
  } else {
    DataStream(reader, &budget).Drain();
  }
}

// cpio's newc format stores a hard-linked file's data with its last name, which libarchive
// gives as a hard link to the first: that last entry becomes the file, the first its link.
void MoveLinkedData(std::vector<Entry>& entries, const std::vector<int>& carriers) {
  std::map<std::string_view, int> byPath;
  for (int i = 0; i < int(entries.size()); ++i) byPath[entries[i].path] = i;
  for (const int carrier : carriers) {
    const auto first = byPath.find(entries[carrier].linkTarget);
    if (first != byPath.end() && entries[first->second].type == EntryType::File &&
        entries[first->second].sizeBytes == 0) {
      Entry& emptied = entries[first->second];
      emptied.type = EntryType::Hardlink;
      emptied.linkTarget = entries[carrier].path;
      emptied.cached.reset();
    }
    entries[carrier].type = EntryType::File;
    entries[carrier].linkTarget.clear();
  }
}

// The paths stored more than once (but folders), each once, shortened.
std::vector<std::string> Duplicates(const std::vector<Entry>& entries) {
  std::map<std::string_view, std::pair<int, bool>> seen;  // path → count, all folders
  for (const Entry& entry : entries) {
    if (LinksToItself(entry)) continue;  // the same file again
    auto& [count, folders] = seen.try_emplace(entry.path, 0, true).first->second;
    ++count;
    folders = folders && entry.type == EntryType::Folder;
  }
  std::vector<std::string> duplicates;
  for (const auto& [path, seenAs] : seen)
    if (seenAs.first > 1 && !seenAs.second) duplicates.push_back(Shown(path));
  return duplicates;
}

Listing ListArchive(const std::shared_ptr<const ArchiveFile>& file, bool readEveryEntry,
                    Cache& cache) {
  Listing listing;
  Reader reader(file);
  if (!reader.Opened()) {
    listing.error = "neither an archive nor a disk image diskmag can read (" + reader.Error() + ")";
    return listing;
  }
  const std::uint64_t bound = std::min(
      kMountCeilingBytes, std::max<std::uint64_t>(file->sizeBytes, 1) * kMountExpansionLimit);
  Budget budget(bound);
  std::vector<int> dataCarriers;
  // The budget is looked at before each next header: reaching it would skip the rest of the
  // entry before, decompressing it all.
  for (int position = 0; !budget.spent; ++position) {
    struct archive_entry* header = reader.Next();
    if (header == nullptr) break;
    const bool zip = archive_format(reader.Handle()) == ARCHIVE_FORMAT_ZIP;
    const auto named = [&](const char* stored) {
      const std::string text = stored != nullptr ? stored : "";
      return zip ? UnixZipName(text) : text;
    };
    const std::string name = named(archive_entry_pathname(header));
    if (archive_entry_is_encrypted(header)) {
      listing.error = "its entry " + Shown(name) + " is encrypted";
      return listing;
    }
    if (!budget.Charge(kHeaderBytes + name.size())) break;
    const auto parts = Components(name);
    Entry entry;
    entry.type = TypeOf(header);
    entry.position = position;
    if (parts && parts->empty() && entry.type == EntryType::Folder) continue;  // "." or "./"
    if (!parts || parts->empty() || entry.type == EntryType::Other ||
        !Reachable(*parts, kDeepestPath)) {
      listing.unreachable.push_back(Shown(name));
      PassOver(reader, budget);
      continue;
    }
    entry.path = Joined(*parts);
    if (entry.type == EntryType::Symlink) {
      entry.linkTarget = named(archive_entry_symlink(header));
      if (entry.linkTarget.size() > kLongestLinkTarget) {
        listing.unreachable.push_back(Shown(name));
        continue;
      }
    } else if (entry.type == EntryType::Hardlink) {
      entry.linkTarget = CleanPath(named(archive_entry_hardlink(header))).value_or("");
      if (archive_entry_size_is_set(header) && archive_entry_size(header) > 0)
        dataCarriers.push_back(int(listing.entries.size()));
    }
    const bool file = entry.type == EntryType::File ||
                      (!dataCarriers.empty() && dataCarriers.back() == int(listing.entries.size()));
    if (archive_entry_size_is_set(header)) {
      entry.sizeBytes = std::uint64_t(std::max<la_int64_t>(archive_entry_size(header), 0));
      entry.sizeKnown = true;
    }
    const bool refused =
        file && entry.sizeKnown && entry.sizeBytes >= platform::kArchiveEntryLimitBytes;
    if (refused) entry.refusal = platform::RefusalText(platform::EntryRefusal::TooLarge);
    listing.entries.push_back(std::move(entry));
    Entry& kept = listing.entries.back();
    if (!file || refused || (reader.RandomAccess() && !readEveryEntry)) {
      if (file) PassOver(reader, budget);
      continue;
    }
    if (!TakeData(reader, budget, kept, listing.entries, cache, int(listing.entries.size()) - 1)) {
      if (!reader.RandomAccess()) {
        listing.error = "it is damaged at " + Shown(name) + " (" + reader.Error() + ")";
        return listing;
      }
      kept.refusal = "it is damaged (" + reader.Error() + ")";
      listing.damaged.push_back(Shown(name) + " (" + reader.Error() + ")");
    }
  }
  if (budget.spent) {
    listing.error = "it expands to more than " + std::to_string(bound >> 10) +
                    " KiB (1000 times its size, 4 GiB at most)";
  } else if (reader.failed) {
    listing.error = "it is damaged (" + reader.Error() + ")";
  }
  MoveLinkedData(listing.entries, dataCarriers);
  listing.duplicates = Duplicates(listing.entries);
  return listing;
}

// Which folder is the disk: the one --subdir names, or by platform::ChooseDiskFolder; sets
// `mount.error` when the choice cannot be made.
std::string ChooseDisk(const std::vector<Entry>& entries, const std::string& subfolder,
                       ArchiveMount& mount) {
  if (!subfolder.empty()) {
    std::string wanted = subfolder;
    std::replace(wanted.begin(), wanted.end(), '\\', '/');
    const std::string clean = CleanPath(wanted).value_or("");
    for (const Entry& entry : entries) {
      if (UpperAscii(entry.path).starts_with(UpperAscii(clean) + "/"))
        return entry.path.substr(0, clean.size());
    }
    mount.error = "it has no folder " + subfolder;
    return {};
  }
  std::vector<platform::ListedName> names;
  names.reserve(entries.size());
  for (const Entry& entry : entries) names.push_back({entry.path, entry.type == EntryType::Folder});
  platform::DiskChoice choice = platform::ChooseDiskFolder(names);
  if (!choice.several.empty()) {
    mount.disks = std::move(choice.several);
    mount.error = "it holds several disks; choose one with --subdir";
  }
  return choice.folder;
}

// The entries below `folder`, with paths relative to it; links that point above it stay as they
// are and lead outside when followed.
std::vector<Entry> EntriesBelow(std::vector<Entry> entries, const std::string& folder) {
  if (folder.empty()) return entries;
  std::vector<Entry> below;
  const std::string prefix = folder + "/";
  for (Entry& entry : entries) {
    if (!entry.path.starts_with(prefix)) continue;
    entry.path = entry.path.substr(prefix.size());
    if (entry.type == EntryType::Hardlink) {
      entry.linkTarget =
          entry.linkTarget.starts_with(prefix) ? entry.linkTarget.substr(prefix.size()) : "";
    }
    below.push_back(std::move(entry));
  }
  return below;
}

// The length of a path's DOS form: its components' 8.3 forms (a component no DOS name reaches
// as it is) and the backslashes between them.
std::size_t DosPathLength(std::string_view path) {
  std::size_t length = 0;
  for (const std::string_view part : Components(path).value_or(Parts{})) {
    const std::optional<std::string> dosName = platform::DosNameOfHostName(part);
    length += (length == 0 ? 0 : 1) + (dosName ? dosName->size() : part.size());
  }
  return length;
}

// Moves the entries that lie deeper below the disk than DOS paths reach to `unreachable`.
void DropTooDeep(std::vector<Entry>& entries, std::vector<std::string>& unreachable) {
  std::erase_if(entries, [&](const Entry& entry) {
    if (DosPathLength(entry.path) <= platform::kDosPathLimit) return false;
    unreachable.push_back(Shown(entry.path));
    return true;
  });
}

}  // namespace

ArchiveMount MountArchive(const std::filesystem::path& archive, const std::string& subfolder,
                          bool readEveryEntry) {
  Utf8Names names;
  ArchiveMount mount;
  auto file = std::make_shared<const ArchiveFile>(archive);
  if (!file->opened) {
    mount.error = "it cannot be opened as a file";
    return mount;
  }
  Cache listingCache;
  Listing listing = ListArchive(file, readEveryEntry, listingCache);
  mount.unreachable = std::move(listing.unreachable);
  mount.duplicates = std::move(listing.duplicates);
  mount.damaged = std::move(listing.damaged);
  if (!listing.error.empty()) {
    mount.error = std::move(listing.error);
    return mount;
  }
  mount.diskFolder = ChooseDisk(listing.entries, subfolder, mount);
  if (!mount.error.empty()) return mount;
  std::vector<Entry> below = EntriesBelow(std::move(listing.entries), mount.diskFolder);
  DropTooDeep(below, mount.unreachable);
  auto source = std::make_unique<ArchiveSource>(std::move(file), std::move(below));
  for (std::string& link : source->LinksLeadingOut()) mount.unreachable.push_back(std::move(link));
  for (int i = 0; i < int(source->Entries().size()); ++i)
    if (source->Entries()[i].cached != nullptr) source->cache.Adopt(i, source->Entries()[i]);
  mount.source = std::move(source);
  return mount;
}

}  // namespace disk_archive
