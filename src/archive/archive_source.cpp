// The archive source. The mount reads the archive through once: it records every entry, checks
// that every entry's data decompresses (a damaged or encrypted archive is refused here, not in
// the middle of a run) and keeps the decompressed bytes of entries in a cache of at most 64 MB.
// An entry that does not fit the cache is decompressed again, from its start, when it is opened
// and read (a backward seek starts it over). The cache gives room to entries being read first:
// entries no reader holds are evicted before any other.
//
// An entry of 2 GiB or more, or one that expands more than 1000 : 1 after its first MiB, is never
// read past that point: opening it fails (DOS error 5) with one line on standard error.
//
// Links are resolved here, within the disk: a link's target is taken relative to the link's own
// folder (an absolute target, or one that climbs out of the disk, leads outside and finds
// nothing), at most 40 links for one name; hard links read their target's data.

#include "archive/archive_source.h"

#include <archive.h>
#include <archive_entry.h>
#include <iconv.h>
#include <locale.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <string_view>

namespace disk_archive {
namespace {

using platform::DiskFileReader;
using platform::DiskFolder;
using platform::DiskNode;
using platform::DiskNodeKind;

constexpr std::uint64_t kCacheBytes = 64ull << 20;
constexpr std::uint64_t kEntryLimitBytes = 2ull << 30;
constexpr std::uint64_t kRatioCheckAfterBytes = 1ull << 20;
constexpr std::uint64_t kRatioLimit = 1000;
constexpr int kLinkLimit = 40;
constexpr std::size_t kChunkBytes = 64 << 10;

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

// Info-ZIP on Unix stores UTF-8 names without the UTF-8 flag, so that read as code page 437 a
// letter like "ä" comes out as two glyphs ("├ñ"). A zip entry's name whose code page 437 bytes
// form UTF-8 with a character beyond ASCII is taken as that UTF-8; the names of DOS archivers do
// not (it would take a box-drawing glyph followed by an accented letter).
class UnixZipNames {
 public:
  UnixZipNames() : toCp437_(iconv_open("IBM437", "UTF-8")) {}
  ~UnixZipNames() {
    if (toCp437_ != kNoConverter) iconv_close(toCp437_);
  }
  UnixZipNames(const UnixZipNames&) = delete;
  UnixZipNames& operator=(const UnixZipNames&) = delete;

  std::string operator()(const std::string& name) {
    if (toCp437_ == kNoConverter) return name;
    std::string bytes(name.size(), '\0');
    char* in = const_cast<char*>(name.data());
    char* out = bytes.data();
    std::size_t inLeft = name.size(), outLeft = bytes.size();
    iconv(toCp437_, nullptr, nullptr, nullptr, nullptr);
    if (iconv(toCp437_, &in, &inLeft, &out, &outLeft) == std::size_t(-1)) return name;
    bytes.resize(bytes.size() - outLeft);
    return Utf8BeyondAscii(bytes) ? bytes : name;
  }

 private:
  static inline const iconv_t kNoConverter = iconv_t(-1);

  // True when `bytes` is well-formed UTF-8 holding at least one character beyond ASCII.
  static bool Utf8BeyondAscii(std::string_view bytes) {
    bool beyond = false;
    for (std::size_t at = 0; at < bytes.size();) {
      const auto lead = std::uint8_t(bytes[at]);
      const int length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
      if (length == 0 || at + std::size_t(length) > bytes.size()) return false;
      for (int i = 1; i < length; ++i) {
        if ((std::uint8_t(bytes[at + std::size_t(i)]) & 0xC0) != 0x80) return false;
      }
      beyond = beyond || length > 1;
      at += std::size_t(length);
    }
    return beyond;
  }

  iconv_t toCp437_;
};

// An archive opened for one pass through its entries.
class Reader {
 public:
  explicit Reader(const std::filesystem::path& path) : handle_(archive_read_new()) {
    archive_read_support_format_all(handle_);
    archive_read_support_filter_all(handle_);
    // Names without the UTF-8 flag are code page 437, as DOS archivers wrote them.
    archive_read_set_options(handle_, "zip:hdrcharset=CP437,lha:hdrcharset=CP437");
    opened_ = archive_read_open_filename(handle_, path.c_str(), 1 << 16) == ARCHIVE_OK;
  }
  ~Reader() { archive_read_free(handle_); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  bool Opened() const { return opened_; }
  struct archive* Handle() {
    return handle_;
  }
  std::string Error() const {
    const char* text = archive_error_string(handle_);
    return text != nullptr ? text : "unreadable";
  }
  // Bytes taken from the archive file so far.
  std::uint64_t RawBytes() { return std::uint64_t(archive_filter_bytes(handle_, -1)); }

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
  bool failed = false;

 private:
  struct archive* handle_;
  bool opened_ = false;
};

// An entry's data as one pass decompresses it, watching the limits.
class DataStream {
 public:
  explicit DataStream(Reader& reader) : reader_(reader), rawStart_(reader.RawBytes()) {}

  // Up to `count` bytes; 0 at the end. Sets `refusal` or `failed` and gives 0 when it must stop.
  std::size_t Read(std::uint8_t* target, std::size_t count) {
    if (!refusal.empty() || failed) return 0;
    const la_ssize_t got = archive_read_data(reader_.Handle(), target, count);
    if (got < 0) {
      failed = true;
      return 0;
    }
    produced_ += std::uint64_t(got);
    if (produced_ >= kEntryLimitBytes) {
      refusal = "it holds 2 GiB or more";
    } else if (produced_ > kRatioCheckAfterBytes) {
      const std::uint64_t raw = std::max<std::uint64_t>(reader_.RawBytes() - rawStart_, 1);
      if (produced_ / raw > kRatioLimit) refusal = "it expands more than 1000 : 1";
    }
    return refusal.empty() ? std::size_t(got) : 0;
  }

  std::string refusal;
  bool failed = false;

 private:
  Reader& reader_;
  std::uint64_t rawStart_;
  std::uint64_t produced_ = 0;
};

enum class EntryType { File, Folder, Symlink, Hardlink, Other };

struct Entry {
  std::string path;  // within the disk, '/' between folders
  EntryType type = EntryType::File;
  std::string linkTarget;  // Symlink: as stored; Hardlink: a path within the disk
  int position = 0;        // the entry's place in the archive, counted from 0
  std::uint64_t sizeBytes = 0;
  std::string refusal;  // why it may not be read; empty when it may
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
  StreamingReader(std::filesystem::path archive, int position, std::uint64_t sizeBytes)
      : archive_(std::move(archive)), position_(position), sizeBytes_(sizeBytes) {}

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
    reader_ = std::make_unique<Reader>(archive_);
    at_ = 0;
    if (!reader_->Opened()) return;
    for (int place = 0; reader_->Next() != nullptr; ++place) {
      if (place == position_) {
        stream_ = std::make_unique<DataStream>(*reader_);
        return;
      }
    }
  }

  std::filesystem::path archive_;
  int position_;
  std::uint64_t sizeBytes_;
  std::unique_ptr<Reader> reader_;
  std::unique_ptr<DataStream> stream_;
  std::uint64_t at_ = 0;
};

class ArchiveFolder : public DiskFolder {
 public:
  explicit ArchiveFolder(std::string prefix) : prefix(std::move(prefix)) {}
  std::string Key() const override { return prefix; }
  const std::string prefix;  // "" the root, else "PATH/"
};

// "a/./b//c" → "a/b/c", with ".." taking back the part before it when `climbs`; nullopt for a
// ".." that is refused, or that climbs above the start.
std::optional<std::string> NormalPath(std::string_view path, bool climbs) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty() || part == ".") continue;
    if (part != "..") {
      parts.push_back(part);
    } else if (climbs && !parts.empty()) {
      parts.pop_back();
    } else {
      return std::nullopt;
    }
  }
  std::string joined;
  for (const std::string_view part : parts)
    joined += (joined.empty() ? "" : "/") + std::string(part);
  return joined;
}

// A stored name as a path within the archive; nullopt for an absolute one or one with a ".."
// component.
std::optional<std::string> CleanPath(std::string_view stored) {
  if (stored.starts_with('/')) return std::nullopt;
  return NormalPath(stored, false);
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view Parent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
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

// Everything the mount learns from its one pass.
struct Listing {
  std::vector<Entry> entries;  // paths within the archive
  std::vector<std::string> unreachable;
  std::string error;
};

class ArchiveSource : public platform::DiskSource {
 public:
  ArchiveSource(std::filesystem::path archive, std::vector<Entry> entries)
      : archive_(std::move(archive)), entries_(std::move(entries)) {
    for (int i = 0; i < int(entries_.size()); ++i) {
      byPath_[entries_[i].path] = i;
      for (std::string_view path = entries_[i].path; !path.empty(); path = Parent(path)) {
        const std::string folder(Parent(path));
        children_[folder].insert(std::string(BaseName(path)));
        folders_.insert(folder);
      }
    }
    for (const Entry& entry : entries_)
      if (entry.type == EntryType::Folder) folders_.insert(entry.path);
  }

  Cache cache;

  std::vector<Entry>& Entries() { return entries_; }

  std::shared_ptr<DiskFolder> Root() override { return std::make_shared<ArchiveFolder>(""); }

  std::vector<std::string> List(const DiskFolder& folder) override {
    const std::string path = FolderPath(folder);
    const auto found = children_.find(path);
    if (found == children_.end()) return {};
    return {found->second.begin(), found->second.end()};
  }

  std::optional<std::uint64_t> ChangeStamp(const DiskFolder&) override { return 0; }

  // The paths of the symbolic links whose targets lie outside the disk.
  std::vector<std::string> LinksLeadingOut() const {
    std::vector<std::string> out;
    for (const Entry& entry : entries_)
      if (entry.type == EntryType::Symlink && !Resolve(entry.path)) out.push_back(entry.path);
    return out;
  }

  DiskNode Find(const DiskFolder& folder, const std::string& hostName) override {
    const std::string start = FolderPath(folder);
    const std::optional<std::string> path =
        Resolve(start.empty() ? hostName : start + "/" + hostName);
    if (!path) return {DiskNodeKind::Outside, nullptr, nullptr};
    if (folders_.contains(*path) && !byPath_.contains(*path))
      return {DiskNodeKind::Folder, std::make_shared<ArchiveFolder>(*path + "/"), nullptr};
    const auto found = byPath_.find(*path);
    if (found == byPath_.end()) return {};
    int index = found->second;
    if (entries_[index].type == EntryType::Hardlink) {
      const auto target = byPath_.find(entries_[index].linkTarget);
      if (target == byPath_.end()) return {};
      index = target->second;
    }
    switch (entries_[index].type) {
      case EntryType::Folder:
        return {DiskNodeKind::Folder, std::make_shared<ArchiveFolder>(*path + "/"), nullptr};
      case EntryType::File:
        return {DiskNodeKind::File, nullptr, [this, index] { return Open(index); }};
      default:
        return {DiskNodeKind::Other, nullptr, nullptr};
    }
  }

 private:
  static std::string FolderPath(const DiskFolder& folder) {
    std::string prefix = static_cast<const ArchiveFolder&>(folder).prefix;
    if (!prefix.empty()) prefix.pop_back();
    return prefix;
  }

  // `path` with every symbolic link on the way replaced by its target; nullopt when a link leads
  // outside the disk or too many links follow one another.
  std::optional<std::string> Resolve(std::string path) const {
    int links = 0;
    for (std::size_t checked = 0;;) {
      const std::size_t slash = path.find('/', checked);
      const std::string head = path.substr(0, slash);
      const auto found = byPath_.find(head);
      if (found != byPath_.end() && entries_[found->second].type == EntryType::Symlink) {
        if (++links > kLinkLimit) return std::nullopt;
        const std::string& target = entries_[found->second].linkTarget;
        if (target.starts_with('/')) return std::nullopt;
        const std::string_view folder = Parent(head);
        std::optional<std::string> joined =
            NormalPath(folder.empty() ? target : std::string(folder) + "/" + target, true);
        if (!joined) return std::nullopt;
        path = *joined + (slash == std::string::npos ? "" : path.substr(slash));
        checked = 0;
        continue;
      }
      if (slash == std::string::npos) return path;
      checked = slash + 1;
    }
  }

  std::unique_ptr<DiskFileReader> Open(int index) {
    Entry& entry = entries_[index];
    if (!entry.refusal.empty()) {
      std::fprintf(stderr, "diskmag: %s in the archive is not read: %s\n", entry.path.c_str(),
                   entry.refusal.c_str());
      return nullptr;
    }
    if (entry.cached == nullptr && cache.MakeRoom(entry.sizeBytes, entries_)) Fill(index);
    if (entry.cached != nullptr) {
      cache.Touch(index);
      return std::make_unique<CachedReader>(entry.cached);
    }
    return std::make_unique<StreamingReader>(archive_, entry.position, entry.sizeBytes);
  }

  // Decompresses an entry whose bytes were evicted back into the cache.
  void Fill(int index) {
    Utf8Names names;
    Reader reader(archive_);
    if (!reader.Opened()) return;
    for (int place = 0; reader.Next() != nullptr; ++place) {
      if (place != entries_[index].position) continue;
      DataStream stream(reader);
      std::vector<std::uint8_t> bytes(entries_[index].sizeBytes);
      std::size_t done = 0;
      while (done < bytes.size()) {
        const std::size_t got = stream.Read(bytes.data() + done, bytes.size() - done);
        if (got == 0) break;
        done += got;
      }
      if (done == bytes.size()) cache.Add(index, entries_[index], std::move(bytes));
      return;
    }
  }

  std::filesystem::path archive_;
  std::vector<Entry> entries_;
  std::map<std::string, int> byPath_;
  std::map<std::string, std::set<std::string>> children_;
  std::set<std::string> folders_;
};

// The data of the entry just read, into `entry` (size, refusal) and the cache when it fits.
// False when the archive is damaged there.
bool TakeData(Reader& reader, Entry& entry, std::vector<Entry>& entries, Cache& cache, int index) {
  DataStream stream(reader);
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> chunk(kChunkBytes);
  bool keep = true;
  for (;;) {
    const std::size_t got = stream.Read(chunk.data(), chunk.size());
    if (got == 0) break;
    entry.sizeBytes += got;
    if (keep && bytes.size() + got > kCacheBytes) {
      keep = false;
      bytes = {};
    }
    if (keep) bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(got));
  }
  if (stream.failed) return false;
  entry.refusal = stream.refusal;
  if (!stream.refusal.empty()) archive_read_data_skip(reader.Handle());
  if (keep && entry.refusal.empty() && cache.MakeRoom(bytes.size(), entries))
    cache.Add(index, entry, std::move(bytes));
  return true;
}

Listing ListArchive(const std::filesystem::path& path, Cache& cache) {
  Listing listing;
  Reader reader(path);
  if (!reader.Opened()) {
    listing.error = "neither an archive nor a disk image diskmag can read (" + reader.Error() + ")";
    return listing;
  }
  UnixZipNames unixZipName;
  for (int position = 0;; ++position) {
    struct archive_entry* header = reader.Next();
    if (header == nullptr) break;
    const bool zip = archive_format(reader.Handle()) == ARCHIVE_FORMAT_ZIP;
    const auto named = [&](const char* stored) {
      const std::string text = stored != nullptr ? stored : "";
      return zip ? unixZipName(text) : text;
    };
    const std::string name = named(archive_entry_pathname(header));
    if (archive_entry_is_encrypted(header)) {
      listing.error = "its entry " + name + " is encrypted";
      return listing;
    }
    const std::optional<std::string> clean = CleanPath(name);
    Entry entry;
    entry.type = TypeOf(header);
    entry.position = position;
    if (!clean || clean->empty() || entry.type == EntryType::Other) {
      listing.unreachable.push_back(name);
      archive_read_data_skip(reader.Handle());
      continue;
    }
    entry.path = *clean;
    if (entry.type == EntryType::Symlink) {
      entry.linkTarget = named(archive_entry_symlink(header));
    } else if (entry.type == EntryType::Hardlink) {
      entry.linkTarget = CleanPath(named(archive_entry_hardlink(header))).value_or("");
    }
    if (entry.type == EntryType::File && archive_entry_size_is_set(header) &&
        std::uint64_t(archive_entry_size(header)) >= kEntryLimitBytes) {
      entry.sizeBytes = std::uint64_t(archive_entry_size(header));
      entry.refusal = "it holds 2 GiB or more";
      listing.entries.push_back(std::move(entry));
      archive_read_data_skip(reader.Handle());
      continue;
    }
    listing.entries.push_back(std::move(entry));
    if (listing.entries.back().type == EntryType::File &&
        !TakeData(reader, listing.entries.back(), listing.entries, cache,
                  int(listing.entries.size()) - 1)) {
      listing.error = "it is damaged at " + name + " (" + reader.Error() + ")";
      return listing;
    }
  }
  if (reader.failed) listing.error = "it is damaged (" + reader.Error() + ")";
  return listing;
}

// The folders of the archive that hold a menu.dat, "" for the root.
std::vector<std::string> DiskFolders(const std::vector<Entry>& entries) {
  std::vector<std::string> folders;
  for (const Entry& entry : entries)
    if (entry.type != EntryType::Folder &&
        UpperAscii(std::string(BaseName(entry.path))) == "MENU.DAT")
      folders.emplace_back(Parent(entry.path));
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  return folders;
}

std::set<std::string> TopFolders(const std::vector<Entry>& entries) {
  std::set<std::string> tops;
  for (const Entry& entry : entries) {
    const std::size_t slash = entry.path.find('/');
    if (slash != std::string::npos)
      tops.insert(entry.path.substr(0, slash));
    else if (entry.type == EntryType::Folder)
      tops.insert(entry.path);
    else
      return {};  // a file at the root: the root is the disk
  }
  return tops;
}

// Which folder is the disk, by the rules at the top of archive_source.h; sets `mount.error`
// when the choice cannot be made.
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
  const std::vector<std::string> disks = DiskFolders(entries);
  if (!disks.empty() && disks.front().empty()) return "";
  if (disks.size() == 1) return disks.front();
  if (disks.size() > 1) {
    mount.disks = disks;
    mount.error = "it holds several disks; choose one with --subdir";
    return {};
  }
  const std::set<std::string> tops = TopFolders(entries);
  return tops.size() == 1 ? *tops.begin() : "";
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

}  // namespace

ArchiveMount MountArchive(const std::filesystem::path& archive, const std::string& subfolder) {
  Utf8Names names;
  ArchiveMount mount;
  Cache listingCache;
  Listing listing = ListArchive(archive, listingCache);
  mount.unreachable = std::move(listing.unreachable);
  if (!listing.error.empty()) {
    mount.error = std::move(listing.error);
    return mount;
  }
  mount.diskFolder = ChooseDisk(listing.entries, subfolder, mount);
  if (!mount.error.empty()) return mount;
  auto source = std::make_unique<ArchiveSource>(
      archive, EntriesBelow(std::move(listing.entries), mount.diskFolder));
  for (std::string& link : source->LinksLeadingOut()) mount.unreachable.push_back(std::move(link));
  for (int i = 0; i < int(source->Entries().size()); ++i)
    if (source->Entries()[i].cached != nullptr) source->cache.Adopt(i, source->Entries()[i]);
  mount.source = std::move(source);
  return mount;
}

}  // namespace disk_archive
