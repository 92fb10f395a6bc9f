// The FAT image source. The mount goes in this order: the layout (the parameter block, else the
// earliest formats by size and media byte), the first FAT read whole (at most 128 KB: FAT16 has
// fewer than 65,525 clusters), then one walk through the folders, depth first with a stack of
// its own, that reads each folder's entries and claims the clusters of every chain it meets. A
// cluster claimed twice is a loop (by the same entry), a crossing (by another) or, when a
// subfolder starts in a folder still being read, a folder that contains itself. What the walk
// learns is kept as a tree of nodes; files are read later through their cluster lists.

#include "platform/runtime/fat_image_source.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>

#include "platform/runtime/cp437.h"
#include "platform/runtime/dos_names.h"

namespace platform {
namespace {

constexpr std::uint32_t kEntryBytes = 32;
constexpr std::uint32_t kBootBytes = 512;
constexpr std::size_t kMediaByte = 21;           // in the parameter block
constexpr std::uint32_t kFat12Clusters = 4085;   // fewer clusters than this: FAT12
constexpr std::uint32_t kFat16Clusters = 65525;  // fewer than this: FAT16; more is FAT32
// A DOS path holds at most 64 characters, so no DOS name reaches a folder deeper than this.
constexpr std::size_t kDeepestFolder = 32;

constexpr std::uint8_t kAttributeVolume = 0x08, kAttributeFolder = 0x10;
constexpr std::uint8_t kAttributeLongName = 0x0F;
constexpr std::uint8_t kEndOfFolder = 0x00, kDeleted = 0xE5, kDeletedLookalike = 0x05;

std::uint32_t Le16(const std::uint8_t* at) { return std::uint32_t(at[0] | (at[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* at) { return Le16(at) | (Le16(at + 2) << 16); }
bool PowerOfTwo(std::uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

struct Layout {
  std::uint32_t bytesPerSector = 512;
  std::uint32_t sectorsPerCluster = 1;
  std::uint32_t reservedSectors = 1;
  std::uint32_t fatCount = 2;
  std::uint32_t rootEntries = 0;
  std::uint32_t sectorsPerFat = 0;
  std::uint64_t totalSectors = 0;

  std::uint64_t FatOffset() const { return std::uint64_t(reservedSectors) * bytesPerSector; }
  std::uint64_t RootOffset() const {
    return FatOffset() + std::uint64_t(fatCount) * sectorsPerFat * bytesPerSector;
  }
  std::uint64_t RootBytes() const { return std::uint64_t(rootEntries) * kEntryBytes; }
  std::uint64_t DataOffset() const {
    const std::uint64_t rootSectors = (RootBytes() + bytesPerSector - 1) / bytesPerSector;
    return RootOffset() + rootSectors * bytesPerSector;
  }
  std::uint32_t ClusterBytes() const { return bytesPerSector * sectorsPerCluster; }
  std::uint64_t ClusterCount() const {
    const std::uint64_t volume = totalSectors * bytesPerSector;
    return volume > DataOffset() ? (volume - DataOffset()) / ClusterBytes() : 0;
  }
  bool Fat16() const { return ClusterCount() >= kFat12Clusters; }
  // A parameter block of FAT32 (no root folder region, no 16-bit FAT size) or one that leaves
  // no room for data.
  bool Readable() const {
    return rootEntries > 0 && sectorsPerFat > 0 && ClusterCount() > 0 &&
           ClusterCount() < kFat16Clusters;
  }
};

// The formats of the first DOS versions, whose boot sector has no parameter block: known by the
// image's size and the media byte at the start of the FAT (one reserved sector, two FATs).
struct EarlyFormat {
  std::uint64_t sizeBytes;
  std::uint8_t media;
  std::uint32_t sectorsPerCluster, rootEntries, sectorsPerFat;
};
constexpr EarlyFormat kEarlyFormats[] = {
    {160 * 1024, 0xFE, 1, 64, 1},   {180 * 1024, 0xFC, 1, 64, 2},   {320 * 1024, 0xFF, 2, 112, 1},
    {360 * 1024, 0xFD, 2, 112, 2},  {720 * 1024, 0xF9, 2, 112, 3},  {1200 * 1024, 0xF9, 1, 224, 7},
    {1440 * 1024, 0xF0, 1, 224, 9}, {2880 * 1024, 0xF0, 2, 240, 9},
};

std::vector<std::uint8_t> ReadBytes(DiskFileReader& image, std::uint64_t offset,
                                    std::uint64_t count) {
  std::vector<std::uint8_t> bytes(count);
  bytes.resize(image.ReadAt(offset, bytes.data(), bytes.size()));
  return bytes;
}

// The layout a boot sector's parameter block gives; nullopt when it has none.
std::optional<Layout> ParameterBlock(const std::vector<std::uint8_t>& boot) {
  if (boot.size() < kBootBytes) return std::nullopt;
  const bool jump = boot[0] == 0xEB || boot[0] == 0xE9;
  const bool signature = boot[510] == 0x55 && boot[511] == 0xAA;
  const std::uint8_t media = boot[kMediaByte];
  Layout layout;
  layout.bytesPerSector = Le16(&boot[11]);
  layout.sectorsPerCluster = boot[13];
  layout.reservedSectors = Le16(&boot[14]);
  layout.fatCount = boot[16];
  layout.rootEntries = Le16(&boot[17]);
  layout.totalSectors = Le16(&boot[19]) != 0 ? Le16(&boot[19]) : Le32(&boot[32]);
  layout.sectorsPerFat = Le16(&boot[22]);
  if (!(jump || signature) || !PowerOfTwo(layout.bytesPerSector) || layout.bytesPerSector < 128 ||
      layout.bytesPerSector > 4096 || !PowerOfTwo(layout.sectorsPerCluster) ||
      layout.reservedSectors == 0 || layout.fatCount == 0 || layout.totalSectors == 0 ||
      (media != 0xF0 && media < 0xF8))
    return std::nullopt;
  return layout;
}

std::optional<Layout> EarlyLayout(DiskFileReader& image) {
  const std::vector<std::uint8_t> fatStart = ReadBytes(image, kBootBytes, 3);
  for (const EarlyFormat& format : kEarlyFormats) {
    if (image.SizeBytes() != format.sizeBytes || fatStart.size() < 3 ||
        fatStart[0] != format.media || fatStart[1] != 0xFF || fatStart[2] != 0xFF)
      continue;
    Layout layout;
    layout.sectorsPerCluster = format.sectorsPerCluster;
    layout.rootEntries = format.rootEntries;
    layout.sectorsPerFat = format.sectorsPerFat;
    layout.totalSectors = format.sizeBytes / layout.bytesPerSector;
    return layout;
  }
  return std::nullopt;
}

// What the mount reads files through: the image, its layout and its first FAT.
class Volume {
 public:
  Volume(std::shared_ptr<DiskFileReader> image, const Layout& layout, std::uint32_t clusterCount,
         std::vector<std::uint8_t> fat)
      : image(std::move(image)),
        layout(layout),
        clusterCount(clusterCount),
        imageBytes(this->image->SizeBytes()),
        fat_(std::move(fat)) {}

  bool InRange(std::uint32_t cluster) const { return cluster >= 2 && cluster - 2 < clusterCount; }
  std::uint32_t LastCluster() const { return clusterCount + 1; }
  std::uint64_t ClusterOffset(std::uint32_t cluster) const {
    return layout.DataOffset() + std::uint64_t(cluster - 2) * layout.ClusterBytes();
  }
  bool InImage(std::uint32_t cluster) const {
    return ClusterOffset(cluster) + layout.ClusterBytes() <= imageBytes;
  }
  // The FAT's entry for a cluster in range.
  std::uint32_t Next(std::uint32_t cluster) const {
    if (layout.Fat16()) return Le16(&fat_[std::size_t(cluster) * 2]);
    const std::uint32_t pair = Le16(&fat_[cluster + cluster / 2]);
    return cluster % 2 != 0 ? pair >> 4 : pair & 0xFFF;
  }
  bool IsEnd(std::uint32_t entry) const { return entry >= (layout.Fat16() ? 0xFFF8u : 0xFF8u); }
  bool IsBad(std::uint32_t entry) const { return entry == (layout.Fat16() ? 0xFFF7u : 0xFF7u); }

  const std::shared_ptr<DiskFileReader> image;
  const Layout layout;
  const std::uint32_t clusterCount;  // as many as the volume and its FAT both hold
  const std::uint64_t imageBytes;

 private:
  std::vector<std::uint8_t> fat_;
};

using Clusters = std::shared_ptr<const std::vector<std::uint32_t>>;

enum class NodeKind { File, Folder, Unreachable };

struct Node {
  std::string hostName;  // UTF-8
  int parent = -1;
  NodeKind kind = NodeKind::File;
  std::uint32_t sizeBytes = 0;
  Clusters clusters;
  std::string fault;                    // empty when the entry is sound
  std::map<std::string, int> children;  // a folder's entries by host name, the first one kept
  bool beingRead = false;               // a folder whose entries the walk is reading
};

class FatFileReader : public DiskFileReader {
 public:
  FatFileReader(std::shared_ptr<Volume> volume, Clusters clusters, std::uint32_t sizeBytes)
      : volume_(std::move(volume)), clusters_(std::move(clusters)), sizeBytes_(sizeBytes) {}

  std::uint64_t SizeBytes() override { return sizeBytes_; }

  // Each run of consecutive clusters is one read of the image.
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* target, std::size_t count) override {
    const std::uint32_t clusterBytes = volume_->layout.ClusterBytes();
    std::size_t done = 0;
    while (done < count && offset + done < sizeBytes_) {
      const std::uint64_t at = offset + done;
      std::size_t index = std::size_t(at / clusterBytes);
      const std::uint32_t first = (*clusters_)[index];
      std::uint64_t runBytes = clusterBytes - at % clusterBytes;
      while (index + 1 < clusters_->size() && (*clusters_)[index + 1] == (*clusters_)[index] + 1 &&
             runBytes < count - done) {
        ++index;
        runBytes += clusterBytes;
      }
      const std::size_t wanted =
          std::size_t(std::min<std::uint64_t>({runBytes, count - done, sizeBytes_ - at}));
      const std::size_t got = volume_->image->ReadAt(
          volume_->ClusterOffset(first) + at % clusterBytes, target + done, wanted);
      done += got;
      if (got < wanted) break;
    }
    return done;
  }

 private:
  std::shared_ptr<Volume> volume_;
  Clusters clusters_;
  std::uint32_t sizeBytes_;
};

class FatFolder : public DiskFolder {
 public:
  explicit FatFolder(int node) : node(node) {}
  std::string Key() const override { return std::to_string(node); }
  const int node;
};

// The DOS path of a node from the root, for reports.
std::string PathOf(const std::vector<Node>& nodes, int node) {
  std::string path;
  for (; node > 0; node = nodes[std::size_t(node)].parent)
    path = nodes[std::size_t(node)].hostName + (path.empty() ? "" : "\\" + path);
  return path;
}

// The host name of a directory entry's 8.3 name; nullopt for "." and "..", and for a name no
// DOS name has (empty, or holding a separator or a control code).
std::optional<std::string> HostNameOf(const std::uint8_t* entry) {
  auto trimmed = [](std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  };
  std::string base = trimmed(std::string(entry, entry + 8));
  const std::string extension = trimmed(std::string(entry + 8, entry + 11));
  if (!base.empty() && std::uint8_t(base[0]) == kDeletedLookalike) base[0] = char(kDeleted);
  const std::string name = extension.empty() ? base : base + "." + extension;
  if (base.empty() || base == "." || base == ".." ||
      std::any_of(name.begin(), name.end(),
                  [](char c) { return std::uint8_t(c) < 0x20 || c == '/' || c == '\\'; }))
    return std::nullopt;
  return Utf8FromCp437(name);
}

bool IsDotEntry(const std::uint8_t* entry) {
  return entry[0] == '.' && (entry[1] == ' ' || (entry[1] == '.' && entry[2] == ' '));
}

// The one walk of the mount through every folder and chain.
class Walk {
 public:
  Walk(Volume& volume, std::vector<Node>& nodes, std::vector<FatImageFault>& faults)
      : volume_(volume), nodes_(nodes), faults_(faults), owners_(volume.LastCluster() + 1, -1) {}

  // Reads the folders from the root; the root's volume label into `label`.
  void Run(std::string& label) {
    nodes_.push_back({});
    nodes_[0].kind = NodeKind::Folder;
    nodes_[0].beingRead = true;
    const Layout& layout = volume_.layout;
    stack_.push_back({0, ReadBytes(*volume_.image, layout.RootOffset(), layout.RootBytes()), 0});
    while (!stack_.empty()) {
      Frame& frame = stack_.back();
      if (frame.at + kEntryBytes > frame.entries.size()) {
        nodes_[std::size_t(frame.folder)].beingRead = false;
        stack_.pop_back();
        continue;
      }
      const std::uint8_t* entry = &frame.entries[frame.at];
      frame.at += kEntryBytes;
      if (entry[0] == kEndOfFolder) {
        frame.at = frame.entries.size();  // DOS reads no further
      } else if (entry[0] != kDeleted && (entry[11] & 0x3F) != kAttributeLongName) {
        if ((entry[11] & kAttributeVolume) != 0) {
          if (frame.folder == 0 && label.empty()) label = LabelOf(entry);
        } else if (!IsDotEntry(entry)) {
          Add(frame.folder, entry);  // may push a frame: `frame` is not used after this
        }
      }
    }
  }

 private:
  struct Frame {
    int folder;
    std::vector<std::uint8_t> entries;
    std::size_t at;
  };

  static std::string LabelOf(const std::uint8_t* entry) {
    std::string label(entry, entry + 11);
    while (!label.empty() && label.back() == ' ') label.pop_back();
    return Utf8FromCp437(label, true);
  }

  void Fault(int node, const std::string& what) {
    Node& faulty = nodes_[std::size_t(node)];
    if (!faulty.fault.empty()) return;
    faulty.fault = what;
    faults_.push_back({PathOf(nodes_, node), what});
  }

  void Add(int folder, const std::uint8_t* entry) {
    const std::optional<std::string> hostName = HostNameOf(entry);
    if (!hostName) {
      const std::string inFolder = PathOf(nodes_, folder);
      faults_.push_back({inFolder.empty() ? "\\" : inFolder,
                         "an entry's name holds a character no DOS name has; it is left out"});
      return;
    }
    const int node = int(nodes_.size());
    if (!nodes_[std::size_t(folder)].children.try_emplace(*hostName, node).second) return;
    nodes_.push_back({});
    nodes_.back().hostName = *hostName;
    nodes_.back().parent = folder;
    const std::uint32_t first = Le16(entry + 26);
    if ((entry[11] & kAttributeFolder) != 0) {
      AddFolder(node, first);
    } else {
      AddFile(node, first, Le32(entry + 28));
    }
  }

  void AddFile(int node, std::uint32_t first, std::uint32_t sizeBytes) {
    nodes_[std::size_t(node)].sizeBytes = sizeBytes;
    const std::uint32_t clusterBytes = volume_.layout.ClusterBytes();
    const std::uint64_t needed = (std::uint64_t(sizeBytes) + clusterBytes - 1) / clusterBytes;
    std::vector<std::uint32_t> clusters;
    if (needed > 0) {
      if (first == 0)
        Fault(node, "it holds " + std::to_string(sizeBytes) + " bytes but no cluster");
      else
        clusters = Claim(node, first, needed);
    }
    if (clusters.size() < needed)
      Fault(node, "its size of " + std::to_string(sizeBytes) + " bytes is beyond its chain of " +
                      std::to_string(clusters.size()) + " clusters");
    nodes_[std::size_t(node)].clusters =
        std::make_shared<const std::vector<std::uint32_t>>(std::move(clusters));
  }

  void AddFolder(int node, std::uint32_t first) {
    Node& folder = nodes_[std::size_t(node)];
    folder.kind = NodeKind::Folder;
    if (stack_.size() > kDeepestFolder) {
      folder.kind = NodeKind::Unreachable;
      Fault(node, "it lies deeper than a DOS path reaches; it is left out");
      return;
    }
    if (first == 0 || (volume_.InRange(first) && owners_[first] >= 0 &&
                       nodes_[std::size_t(owners_[first])].beingRead)) {
      folder.kind = NodeKind::Unreachable;
      Fault(node, "it is a folder that contains itself; it is left out");
      return;
    }
    const std::vector<std::uint32_t> clusters = Claim(node, first, std::nullopt);
    std::vector<std::uint8_t> entries;
    for (const std::uint32_t cluster : clusters) {
      const std::vector<std::uint8_t> bytes =
          ReadBytes(*volume_.image, volume_.ClusterOffset(cluster), volume_.layout.ClusterBytes());
      entries.insert(entries.end(), bytes.begin(), bytes.end());
    }
    nodes_[std::size_t(node)].beingRead = true;
    stack_.push_back({node, std::move(entries), 0});
  }

  // The clusters of the chain from `first`, claimed for `node`: up to `needed` of them, or to
  // the chain's end; a fault ends the chain where it is met.
  std::vector<std::uint32_t> Claim(int node, std::uint32_t first,
                                   std::optional<std::uint64_t> needed) {
    std::vector<std::uint32_t> clusters;
    for (std::uint32_t cluster = first;;) {
      const std::string at = std::to_string(cluster);
      if (!volume_.InRange(cluster)) {
        Fault(node, "its chain leads to cluster " + at + ", outside the disk's clusters 2 to " +
                        std::to_string(volume_.LastCluster()));
        break;
      }
      if (owners_[cluster] == node) {
        Fault(node, "its chain loops back to cluster " + at);
        break;
      }
      if (owners_[cluster] >= 0) {
        Cross(node, owners_[cluster], cluster);
        break;
      }
      if (!volume_.InImage(cluster)) {
        Fault(node, "its cluster " + at + " lies past the end of the image, which is cut short");
        break;
      }
      owners_[cluster] = node;
      clusters.push_back(cluster);
      if (needed && clusters.size() == *needed) break;
      const std::uint32_t next = volume_.Next(cluster);
      if (volume_.IsEnd(next)) break;
      if (volume_.IsBad(next) || next == 0) {
        Fault(node, "its chain breaks off at cluster " + at + ", which the FAT marks " +
                        (next == 0 ? "free" : "bad"));
        break;
      }
      cluster = next;
    }
    return clusters;
  }

  void Cross(int node, int owner, std::uint32_t cluster) {
    const std::string at = " at cluster " + std::to_string(cluster);
    Fault(node, "its chain crosses that of " + PathOf(nodes_, owner) + at);
    Fault(owner, "its chain crosses that of " + PathOf(nodes_, node) + at);
  }

  Volume& volume_;
  std::vector<Node>& nodes_;
  std::vector<FatImageFault>& faults_;
  std::vector<int> owners_;  // by cluster: the node whose chain holds it, -1 for none
  std::vector<Frame> stack_;
};

class FatImageSource : public DiskSource {
 public:
  FatImageSource(std::shared_ptr<Volume> volume, std::vector<Node> nodes, int root)
      : volume_(std::move(volume)), nodes_(std::move(nodes)), root_(root) {}

  std::shared_ptr<DiskFolder> Root() override { return std::make_shared<FatFolder>(root_); }

  std::vector<std::string> List(const DiskFolder& folder) override {
    std::vector<std::string> names;
    for (const auto& [name, node] : NodeOf(folder).children) names.push_back(name);
    return names;
  }

  std::optional<std::uint64_t> ChangeStamp(const DiskFolder&) override { return 0; }

  DiskNode Find(const DiskFolder& folder, const std::string& hostName) override {
    const std::map<std::string, int>& children = NodeOf(folder).children;
    const auto found = children.find(hostName);
    if (found == children.end()) return {};
    const int index = found->second;
    const Node& node = nodes_[std::size_t(index)];
    switch (node.kind) {
      case NodeKind::Folder:
        return {DiskNodeKind::Folder, std::make_shared<FatFolder>(index), nullptr};
      case NodeKind::File:
        return {DiskNodeKind::File, nullptr, [this, index] { return Open(index); }};
      default:
        return {DiskNodeKind::Other, nullptr, nullptr};
    }
  }

 private:
  const Node& NodeOf(const DiskFolder& folder) const {
    return nodes_[std::size_t(static_cast<const FatFolder&>(folder).node)];
  }

  std::unique_ptr<DiskFileReader> Open(int index) {
    const Node& node = nodes_[std::size_t(index)];
    if (!node.fault.empty()) {
      std::fprintf(stderr, "diskmag: %s on the disk image is not read: %s\n",
                   PathOf(nodes_, index).c_str(), node.fault.c_str());
      return nullptr;
    }
    return std::make_unique<FatFileReader>(volume_, node.clusters, node.sizeBytes);
  }

  std::shared_ptr<Volume> volume_;
  std::vector<Node> nodes_;
  int root_;
};

// The folder `subfolder` names, by DOS names from the root; -1 when there is none.
int FolderNamed(const std::vector<Node>& nodes, const std::string& subfolder) {
  int folder = 0;
  std::size_t start = 0;
  while (start < subfolder.size()) {
    std::size_t end = subfolder.find_first_of("\\/", start);
    if (end == std::string::npos) end = subfolder.size();
    const std::string component = subfolder.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    const std::optional<std::string> wanted = DosNameOfComponent(Cp437(component));
    if (!wanted) return -1;  // "..", a wildcard: no folder of the image
    int found = -1;
    for (const auto& [name, node] : nodes[std::size_t(folder)].children)
      if (DosNameOfHostName(name) == wanted && nodes[std::size_t(node)].kind == NodeKind::Folder)
        found = node;
    if (found < 0) return -1;
    folder = found;
  }
  return folder;
}

}  // namespace

bool IsFatImage(DiskFileReader& image) {
  // DOS writes the media byte into the first FAT entry too: a boot sector that only looks like
  // one (a hybrid CD image's, a partition table's) seldom has it there.
  const std::vector<std::uint8_t> boot = ReadBytes(image, 0, kBootBytes);
  const std::optional<Layout> layout = ParameterBlock(boot);
  if (layout &&
      ReadBytes(image, layout->FatOffset(), 1) == std::vector<std::uint8_t>{boot[kMediaByte]})
    return true;
  return EarlyLayout(image).has_value();
}

FatImageMount MountFatImage(std::shared_ptr<DiskFileReader> image, const std::string& subfolder) {
  FatImageMount mount;
  std::optional<Layout> layout = ParameterBlock(ReadBytes(*image, 0, kBootBytes));
  if (!layout || !layout->Readable()) {
    const std::optional<Layout> early = EarlyLayout(*image);
    if (!early && layout && layout->rootEntries == 0 && layout->sectorsPerFat == 0) {
      mount.error = "it holds a FAT32 file system, which DOS of the time did not read";
      return mount;
    }
    if (!early) {
      mount.error = layout ? "its boot sector's parameter block is damaged"
                           : "it is no FAT disk image (no parameter block, no known size)";
      return mount;
    }
    layout = early;
  }
  if (image->SizeBytes() < layout->DataOffset()) {
    mount.error = "the image is cut short: it ends within its FAT or its root folder";
    return mount;
  }
  const bool fat16 = layout->Fat16();
  const std::uint64_t fatBytes = std::uint64_t(layout->sectorsPerFat) * layout->bytesPerSector;
  const std::uint64_t fatEntries = fat16 ? fatBytes / 2 : fatBytes * 2 / 3;
  const std::uint32_t clusterCount = std::uint32_t(
      std::min<std::uint64_t>(layout->ClusterCount(), fatEntries > 2 ? fatEntries - 2 : 0));
  const std::uint64_t usedBytes =
      fat16 ? (clusterCount + 2) * 2ull : (clusterCount + 2) * 3ull / 2 + 1;
  std::vector<std::uint8_t> fat =
      ReadBytes(*image, layout->FatOffset(), std::min(usedBytes, fatBytes));
  fat.resize(usedBytes + 1);  // a FAT12 pair at the last entry reads one byte on
  auto volume = std::make_shared<Volume>(std::move(image), *layout, clusterCount, std::move(fat));
  std::vector<Node> nodes;
  Walk(*volume, nodes, mount.faults).Run(mount.label);
  const int root = FolderNamed(nodes, subfolder);
  if (root < 0) {
    mount.error = "it has no folder " + subfolder;
    return mount;
  }
  mount.source = std::make_unique<FatImageSource>(std::move(volume), std::move(nodes), root);
  return mount;
}

}  // namespace platform
