// The FAT image source on images made in code: the earliest formats without a parameter block
// in every floppy geometry, what DOS listed and what it did not (long names, deleted entries,
// the volume label, dot entries, the end mark), a folder of the image as the root, files read at
// any offset across fragmented chains, a table of damaged file systems, each ending with its
// fault and the program's DOS error for the file it hits, and the rule that makes an image
// inside a container the disk.

#include "platform/runtime/fat_image_source.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "platform/runtime/archive_rules.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/memory_source.h"
#include "platform/runtime/runtime.h"
#include "support/fat_image_fixture.h"

namespace {

using fixtures::FatImage;
using fixtures::kRoot;

// The image as a file read from memory, as the web page and archives hand it over.
std::shared_ptr<platform::DiskFileReader> ImageReader(const fixtures::Bytes& bytes) {
  auto files = platform::MakeMemorySource({{"DISK.IMG", bytes}});
  return files->Find(*files->Root(), "DISK.IMG").open();
}

// Mounts the image as the disk; the mount's outcome, its source moved to the disk.
platform::FatImageMount MountImage(const fixtures::Bytes& bytes,
                                   const std::string& subfolder = {}) {
  platform::FatImageMount mount = platform::MountFatImage(ImageReader(bytes), subfolder);
  if (mount.source) platform::MountSource(std::move(mount.source));
  return mount;
}

std::string ReadText(std::string_view dosName) {
  const platform::DiskLookup found = platform::ReadDiskFile(dosName);
  EXPECT_EQ(found.dosError, 0) << dosName;
  return std::string(found.bytes.begin(), found.bytes.end());
}

std::vector<std::string> RootNames() {
  std::vector<std::string> names;
  for (const platform::DiskName& name : platform::ListDiskNames()) names.push_back(name.hostName);
  return names;
}

struct GeometryCase {
  const char* name;
  fixtures::FatGeometry geometry;
};

class EarliestFormatsTest : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(EarliestFormatsTest, ReadWithAndWithoutParameterBlock) {
  for (const bool parameterBlock : {false, true}) {
    FatImage image(GetParam().geometry, parameterBlock);
    const std::string big(3000, 'b');
    image.AddFile(kRoot, "MENU    DAT", "menu");
    const auto folder = image.AddFolder(kRoot, "BILDER     ");
    image.AddFile(folder.first, "BIG     TXT", big);
    EXPECT_TRUE(platform::IsFatImage(*ImageReader(image.bytes)));
    const platform::FatImageMount mount = MountImage(image.bytes);
    ASSERT_TRUE(mount.error.empty()) << mount.error;
    EXPECT_TRUE(mount.faults.empty());
    EXPECT_EQ(ReadText("menu.dat"), "menu");
    EXPECT_EQ(ReadText("bilder\\big.txt"), big);
  }
}

INSTANTIATE_TEST_SUITE_P(Geometries, EarliestFormatsTest,
                         ::testing::Values(GeometryCase{"160K", fixtures::kFloppy160},
                                           GeometryCase{"180K", fixtures::kFloppy180},
                                           GeometryCase{"320K", fixtures::kFloppy320},
                                           GeometryCase{"360K", fixtures::kFloppy360},
                                           GeometryCase{"720K", fixtures::kFloppy720},
                                           GeometryCase{"1200K", fixtures::kFloppy1200},
                                           GeometryCase{"1440K", fixtures::kFloppy1440},
                                           GeometryCase{"2880K", fixtures::kFloppy2880}),
                         [](const auto& info) { return std::string("size") + info.param.name; });

TEST(FatImageSourceTest, OtherFilesAreNoImage) {
  FatImage image(fixtures::kFloppy360, false);
  const fixtures::Bytes wrongSize(image.bytes.begin(), image.bytes.end() - 512);
  const fixtures::Bytes text(200000, 'x');
  fixtures::Bytes zipBytes = {'P', 'K', 3, 4};
  zipBytes.resize(4096);
  const fixtures::Bytes& zip = zipBytes;
  FatImage noMediaInFat(fixtures::kFloppy1440);  // a boot sector alone looks like one
  noMediaInFat.SetFat(0, 0);
  const fixtures::Bytes& lookalike = noMediaInFat.bytes;
  for (const fixtures::Bytes* other : {&wrongSize, &text, &zip, &lookalike})
    EXPECT_FALSE(platform::IsFatImage(*ImageReader(*other)));
}

TEST(FatImageSourceTest, ListsWhatDosListed) {
  FatImage image(fixtures::kFloppy1440);
  image.AddEntry(kRoot, fixtures::DirectoryEntry("AUSGABE 3  ", 0x08, 0, 0));
  image.AddEntry(kRoot, fixtures::DirectoryEntry("Aa\0b\0c\0d\0e\0", 0x0F, 0, 0));  // long name
  image.AddFile(kRoot, "MENU    DAT", "menu");
  const auto gone = image.AddFile(kRoot, "GONE    TXT", "gone");
  image.bytes[gone.entryOffset] = 0xE5;
  image.AddFile(kRoot,
                "\x05"
                "BER    TXT",
                "kanji lead");  // first byte E5h, stored as 05h
  const auto folder = image.AddFolder(kRoot, "SUB        ");
  image.AddFile(folder.first, "IN      TXT", "inside");
  const auto last = image.AddFile(kRoot, "LAST    TXT", "last");
  image.AddFile(kRoot, "AFTER   TXT", "after");
  image.bytes[last.entryOffset] = 0;  // the end of the folder: DOS reads no further
  const platform::FatImageMount mount = MountImage(image.bytes);
  EXPECT_EQ(mount.label, "AUSGABE 3");
  EXPECT_EQ(RootNames(), (std::vector<std::string>{"MENU.DAT", "SUB", "σBER.TXT"}));
  EXPECT_EQ(ReadText("\xE5"
                     "ber.txt"),
            "kanji lead");
  EXPECT_EQ(ReadText("SUB\\IN.TXT"), "inside");
  EXPECT_EQ(platform::OpenDiskFile("GONE.TXT").dosError, 2);
  EXPECT_EQ(platform::OpenDiskFile("SUB").dosError, 5);
}

TEST(FatImageSourceTest, SubfolderIsTheRoot) {
  FatImage image(fixtures::kFloppy720);
  const auto issues = image.AddFolder(kRoot, "AUSGABEN   ");
  const auto second = image.AddFolder(issues.first, "NR2        ");
  image.AddFile(second.first, "MENU    DAT", "second");
  EXPECT_TRUE(MountImage(image.bytes, "ausgaben\\nr2").error.empty());
  EXPECT_EQ(ReadText("MENU.DAT"), "second");
  EXPECT_EQ(platform::OpenDiskFile("..\\NR2\\MENU.DAT").dosError, 2);  // never above the root
  EXPECT_EQ(MountImage(image.bytes, "ausgaben/nr3").error, "it has no folder ausgaben/nr3");
  EXPECT_EQ(MountImage(image.bytes, "ausgaben/..").error, "it has no folder ausgaben/..");
}

TEST(FatImageSourceTest, ReadsAtAnyOffsetAcrossAFragmentedChain) {
  FatImage image(fixtures::kFloppy360);  // 1 KB clusters
  std::string text;
  for (int i = 0; text.size() < 5000; ++i) text += std::to_string(i) + ",";
  const auto file = image.AddFile(kRoot, "DATA    BIN", text);
  const std::size_t clusterBytes = 1024;
  // Clusters in the order 2, 3, 6, 5, 4: the tail moved behind the head's free space.
  const std::uint32_t order[] = {file.first, file.first + 1, file.first + 4, file.first + 3,
                                 file.first + 2};
  FatImage moved(fixtures::kFloppy360);
  moved.bytes = image.bytes;
  for (std::size_t i = 0; i < 5; ++i) {
    std::copy_n(image.bytes.begin() + std::ptrdiff_t(image.ClusterOffset(file.first + i)),
                clusterBytes, moved.bytes.begin() + std::ptrdiff_t(moved.ClusterOffset(order[i])));
    moved.SetFat(order[i], i + 1 < 5 ? order[i + 1] : 0xFFF);
  }
  MountImage(moved.bytes);
  platform::DiskOpen opened = platform::OpenDiskFile("DATA.BIN");
  ASSERT_EQ(opened.dosError, 0);
  for (const std::size_t offset : {0ul, 1000ul, 1023ul, 1024ul, 2047ul, 3000ul, 4999ul}) {
    for (const std::size_t count : {1ul, 25ul, 1024ul, 3000ul}) {
      std::string got(count, '\0');
      got.resize(opened.file->ReadAt(offset, reinterpret_cast<std::uint8_t*>(got.data()), count));
      EXPECT_EQ(got, text.substr(offset, count)) << offset << " " << count;
    }
  }
}

// A damaged file system: how it is damaged, the entry the fault hits, what the fault says, and
// the DOS error of opening NAME.
struct DamageCase {
  const char* name;
  std::function<void(FatImage&)> damage;
  const char* faultPath;
  const char* faultText;
  const char* openName;
  int dosError;
};

// A 360 KB image whose root holds A.TXT (clusters 2–5) and B.TXT (6–9), 1 KB clusters.
FatImage TwoFiles() {
  FatImage image(fixtures::kFloppy360);
  image.AddFile(kRoot, "A       TXT", std::string(4000, 'a'));
  image.AddFile(kRoot, "B       TXT", std::string(4000, 'b'));
  return image;
}

const DamageCase kDamage[] = {
    {"ChainLoops", [](FatImage& image) { image.SetFat(3, 2); }, "A.TXT",
     "its chain loops back to cluster 2", "A.TXT", 5},
    {"ChainsCross", [](FatImage& image) { image.SetFat(7, 4); }, "B.TXT",
     "its chain crosses that of A.TXT at cluster 4", "B.TXT", 5},
    {"CrossedChainHitsBoth", [](FatImage& image) { image.SetFat(7, 4); }, "A.TXT",
     "its chain crosses that of B.TXT at cluster 4", "A.TXT", 5},
    {"ClusterOutOfRange", [](FatImage& image) { image.SetFat(3, 0xFF0); }, "A.TXT",
     "its chain leads to cluster 4080, outside the disk's clusters 2 to 355", "A.TXT", 5},
    {"ChainMarkedFree", [](FatImage& image) { image.SetFat(3, 0); }, "A.TXT",
     "its chain breaks off at cluster 3, which the FAT marks free", "A.TXT", 5},
    {"SizeBeyondChain", [](FatImage& image) { image.SetFat(3, 0xFFF); }, "A.TXT",
     "its size of 4000 bytes is beyond its chain of 2 clusters", "A.TXT", 5},
    {"TruncatedImage", [](FatImage& image) { image.bytes.resize(image.ClusterOffset(8)); }, "B.TXT",
     "its cluster 8 lies past the end of the image, which is cut short", "B.TXT", 5},
    {"FolderContainsItself",
     [](FatImage& image) {
       const auto folder = image.AddFolder(kRoot, "SUB        ");
       image.AddEntry(folder.first, fixtures::DirectoryEntry("LOOP       ", 0x10, folder.first, 0));
     },
     "SUB\\LOOP", "it is a folder that contains itself; it is left out", "SUB\\LOOP\\X", 3},
    {"FolderIsTheRoot",
     [](FatImage& image) {
       image.AddEntry(kRoot, fixtures::DirectoryEntry("ROOT       ", 0x10, 0, 0));
     },
     "ROOT", "it is a folder that contains itself; it is left out", "ROOT\\A.TXT", 3},
};

class DamagedImageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedImageTest, EndsWithItsFaultAndTheFilesDosError) {
  FatImage image = TwoFiles();
  GetParam().damage(image);
  const platform::FatImageMount mount = MountImage(image.bytes);
  ASSERT_TRUE(mount.error.empty()) << mount.error;
  if (*GetParam().faultPath != '\0') {
    bool found = false;
    for (const platform::FatImageFault& fault : mount.faults)
      found = found || (fault.path == GetParam().faultPath && fault.what == GetParam().faultText);
    EXPECT_TRUE(found) << (mount.faults.empty()
                               ? "no fault"
                               : mount.faults[0].path + ": " + mount.faults[0].what);
  }
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(platform::OpenDiskFile(GetParam().openName).dosError, GetParam().dosError);
  const std::string line = ::testing::internal::GetCapturedStderr();
  // A file that is not read says so on standard error, naming itself and its fault.
  if (GetParam().dosError == platform::kErrorAccessDenied) {
    EXPECT_NE(line.find(std::string(GetParam().openName) + " on the disk image is not read: "),
              std::string::npos)
        << line;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedImageTest, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FatImageSourceTest, FileWithoutClustersHoldingBytesIsDamaged) {
  FatImage image(fixtures::kFloppy360);
  image.AddEntry(kRoot, fixtures::DirectoryEntry("EMPTY   TXT", 0x20, 0, 100));
  image.AddFile(kRoot, "NOTHING TXT", "");
  const platform::FatImageMount mount = MountImage(image.bytes);
  ASSERT_EQ(mount.faults.size(), 1u);
  EXPECT_EQ(mount.faults[0].what, "it holds 100 bytes but no cluster");
  EXPECT_EQ(platform::OpenDiskFile("EMPTY.TXT").dosError, 5);
  EXPECT_EQ(ReadText("NOTHING.TXT"), "");
}

TEST(FatImageSourceTest, ImagesThatCannotBeMountedSayWhy) {
  FatImage cut(fixtures::kFloppy1440);
  cut.bytes.resize(4096);  // within the first FAT
  EXPECT_EQ(platform::MountFatImage(ImageReader(cut.bytes), {}).error,
            "the image is cut short: it ends within its FAT or its root folder");
  FatImage fat32(fixtures::kFloppy1440);
  fat32.bytes[17] = fat32.bytes[18] = 0;  // no root region
  fat32.bytes[22] = fat32.bytes[23] = 0;  // no 16-bit FAT size
  fat32.bytes.resize(fat32.bytes.size() - 512);
  EXPECT_EQ(platform::MountFatImage(ImageReader(fat32.bytes), {}).error,
            "it holds a FAT32 file system, which DOS of the time did not read");
}

// The deepest nesting a DOS path reaches is read; one folder deeper is left out, so that a chain
// of nested folders as long as the image allows costs no more than its clusters.
TEST(FatImageSourceTest, FoldersDeeperThanADosPathAreLeftOut) {
  FatImage image(fixtures::kFloppy360);
  std::uint32_t folder = kRoot;
  std::string path;
  for (int depth = 1; depth <= 33; ++depth) {
    folder = image.AddFolder(folder, "D          ").first;
    path += "D\\";
    if (depth == 32) image.AddFile(folder, "DEEP    TXT", "deep");
  }
  const platform::FatImageMount mount = MountImage(image.bytes);
  EXPECT_EQ(ReadText(path.substr(0, 64) + "DEEP.TXT"), "deep");
  ASSERT_EQ(mount.faults.size(), 1u);
  EXPECT_EQ(mount.faults[0].what, "it lies deeper than a DOS path reaches; it is left out");
}

}  // namespace

namespace {

// A 360 KB image whose root holds MENU.DAT with `menu`, or nothing when `menu` is empty.
fixtures::Bytes ImageWithMenu(const std::string& menu) {
  FatImage image(fixtures::kFloppy360);
  if (!menu.empty()) image.AddFile(kRoot, "MENU    DAT", menu);
  return image.bytes;
}

struct ContainerCase {
  const char* name;
  std::map<std::string, fixtures::Bytes> files;
  const char* imageName;  // the image chosen as the disk; "" the container's own files
  const char* menu;       // what MENU.DAT then holds; "" none
  const char* error;      // the refusal; "" none
};

const ContainerCase kContainers[] = {
    {"MenuAtTheRootIsTheDisk",
     {{"menu.dat", {'o', 'w', 'n'}}, {"DISK1.IMG", ImageWithMenu("image")}},
     "",
     "own",
     ""},
    {"TheOneImageIsTheDisk",
     {{"disk1.img", ImageWithMenu("image")}, {"LIESMICH.TXT", {'x'}}},
     "disk1.img",
     "image",
     ""},
    {"OfSeveralImagesTheOneWithAMenu",
     {{"A.IMG", ImageWithMenu("")}, {"B.DSK", ImageWithMenu("b")}},
     "B.DSK",
     "b",
     ""},
    {"SeveralImagesWithMenusAreRefused",
     {{"A.IMG", ImageWithMenu("a")}, {"B.IMG", ImageWithMenu("b")}},
     "",
     "",
     "it holds several disk images (A.IMG, B.IMG); unpack the one to read"},
    {"NoImageLeavesTheFiles", {{"LIESMICH.TXT", {'x'}}}, "", "", ""},
};

class DiskInContainerTest : public ::testing::TestWithParam<ContainerCase> {};

TEST_P(DiskInContainerTest, ChoosesAsTheRuleSays) {
  platform::ContainerDisk disk =
      platform::DiskInContainer(platform::MakeMemorySource(GetParam().files));
  EXPECT_EQ(disk.error, GetParam().error);
  EXPECT_EQ(disk.imageName, GetParam().imageName);
  if (!disk.source) return;
  platform::MountSource(std::move(disk.source));
  const platform::DiskLookup menu = platform::ReadDiskFile("MENU.DAT");
  EXPECT_EQ(std::string(menu.bytes.begin(), menu.bytes.end()), GetParam().menu);
}

INSTANTIATE_TEST_SUITE_P(Rule, DiskInContainerTest, ::testing::ValuesIn(kContainers),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
