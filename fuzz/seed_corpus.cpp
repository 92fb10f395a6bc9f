// Writes the seed corpora of the harnesses into DIR/<harness>/: small well-formed inputs of every
// kind each reader knows, made by the tests' fixture builders, so that fuzzing starts from the
// main paths. The committed fuzz/corpus/ is this program's output:
//
//   fuzz_seed_corpus fuzz/corpus

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "archive/archive_fixture.h"
#include "authoring/picture_writers.h"
#include "support/fat_image_fixture.h"
#include "support/menu_fixture.h"
#include "support/mod_fixture.h"
#include "support/pcx_fixture.h"

namespace {

namespace fs = std::filesystem;
using fixtures::Bytes;

fs::path root;

void Write(const std::string& harness, const std::string& name, const Bytes& bytes) {
  const fs::path folder = root / harness;
  fs::create_directories(folder);
  std::ofstream file(folder / name, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Prefixed(std::uint8_t choice, const Bytes& file) {
  Bytes out{choice};
  out.insert(out.end(), file.begin(), file.end());
  return out;
}

std::string NumberedLines(int count, const std::string& stem) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += stem + " " + std::to_string(i) + "\r\n";
  return text;
}

void MenuSeeds() {
  using fixtures::MenuLine;
  Write("menu_catalogue_fuzz", "kinds",
        fixtures::MenuFile({{'n', "", "Inhalt"},
                            {'a', "VORWORT", "Vorwort der Redaktion"},
                            {'g', "LIESMICH.TXT", "Lies mich"},
                            {'p', "TITEL", "Titelbild"},
                            {'q', "BILD.PCX", "Ein Bild"},
                            {'l', "BILD.LBM", "Ein anderes Bild"},
                            {'x', "", "Ende"}}));
  Write("menu_catalogue_fuzz", "numbered", fixtures::MenuFile(fixtures::NumberedEntries(40, 'a')));
  Write("menu_catalogue_fuzz", "ragged",
        Text("aNAME WITH  Title\r\n\r\nxVERYLONGNAME1Title straight after the name" +
             std::string(300, '.') +
             "\rn\r\nA\x1A"
             "after the end"));
}

void ArticleSeeds() {
  const std::string other = "ANDERES\r\nText eines anderen Artikels\r\n*Ende*\r\n";
  Write("article_fuzz", "short",
        Text(other + "TEST\r\nErste Zeile\r\n\tEingerueckt\a\r\n*Ende*\r\n"));
  Write(
      "article_fuzz", "long",
      Text(other + "TEST\r\n" + NumberedLines(60, "Zeile") + std::string(230, 'x') + "\r\n*Ende*"));
  Write("article_fuzz", "no-end", Text("TEST\r\n" + NumberedLines(30, "Offen") + "\x1A"));
  // 30 lines that hold 393 lone LFs in all (878 bytes): once the cursor reaches the bottom row,
  // each LF scrolls the text screen, and every key queued redraws the page; the slowest thing an
  // article makes the machine do (over 20 s of machine time at the period pace).
  std::string lineFeeds;
  for (int line = 0; line < 30; ++line) {
    lineFeeds += (line > 0 ? "\r\nx" : "x") + std::string(line < 3 ? 14 : 13, '\n');
  }
  Write("article_fuzz", "lone-line-feeds",
        Text("TEST\r\n" + lineFeeds + std::string(381, 'y') + "\r\n*Ende*\r\n"));
}

void TextFileSeeds() {
  Write("text_file_fuzz", "lines", Text(NumberedLines(120, "Zeile")));
  Write("text_file_fuzz", "tabs",
        Text("\tTab\r\n" + std::string(74, 'a') + "\tbc\r\n" + std::string(100, 'l') +
             "\r\n\x07\x01\xFF\r\nlf\nonly\r\x1A"
             "after"));
}

std::uint8_t Pattern(int x, int y) { return std::uint8_t((x / 3 + y) % 16); }

std::array<std::uint8_t, 768> GreyRamp() {
  std::array<std::uint8_t, 768> palette{};
  for (int i = 0; i < 768; ++i) palette[std::size_t(i)] = std::uint8_t(i / 3);
  return palette;
}

// A one-plane, one-bit picture (the two-colour mode of the full-screen display).
Bytes TwoColourPicture() {
  fixtures::PcxPicture picture;
  picture.header.bitsPerPixel = 1;
  picture.header.nPlanes = 1;
  picture.header.bytesPerLine = 8;
  picture.header.xmax = 63;
  picture.header.ymax = 15;
  for (int y = 0; y < 16; ++y) picture.scanLines.push_back(Bytes(8, std::uint8_t(0x0F << (y % 4))));
  return fixtures::MakePcxFile(picture);
}

void PictureSeeds() {
  const Bytes planar480 =
      fixtures::MakePcxFile(fixtures::Planar16Picture(64, 24, 640, 480, Pattern));
  const Bytes planar350 =
      fixtures::MakePcxFile(fixtures::Planar16Picture(64, 24, 640, 350, Pattern));
  const Bytes planar200 =
      fixtures::MakePcxFile(fixtures::Planar16Picture(32, 12, 320, 200, Pattern));
  const Bytes linear = fixtures::MakePcxFile(fixtures::Linear256Picture(
      32, 12, [](int x, int y) { return std::uint8_t(x * 8 + y); }, GreyRamp()));
  Write("full_screen_pcx_fuzz", "planar-640x480", planar480);
  Write("full_screen_pcx_fuzz", "planar-640x350", planar350);
  Write("full_screen_pcx_fuzz", "planar-320x200", planar200);
  Write("full_screen_pcx_fuzz", "linear-256", linear);
  Write("full_screen_pcx_fuzz", "two-colour", TwoColourPicture());

  const char* adapters[] = {"vga", "ega", "hercules", "none"};
  for (std::uint8_t a = 0; a < 4; ++a) {
    Write("pcx_viewer_fuzz", std::string(adapters[a]) + "-planar", Prefixed(a, planar480));
    Write("pcx_viewer_fuzz", std::string(adapters[a]) + "-linear", Prefixed(a, linear));
  }
}

// A 320×200 picture of coloured stripes, and the same with a chunk the viewer does not know
// (colour cycling ranges) put in before BODY.
void IlbmSeeds() {
  authoring::IndexedImage image{320, 200, std::vector<std::uint8_t>(320 * 200), {}};
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) image.at(x, y) = std::uint8_t((x / 40) * 32 + y);
  }
  for (int i = 0; i < 256; ++i) {
    image.palette.push_back({std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
  }
  const Bytes plain = authoring::EncodeIlbm(image);
  Write("ilbm_fuzz", "stripes", plain);
  const std::string body = "BODY";
  auto at = std::search(plain.begin(), plain.end(), body.begin(), body.end());
  Bytes ranges(plain.begin(), at);
  ranges.insert(ranges.end(), {'C', 'R', 'N', 'G', 0, 0, 0, 8, 0, 0, 0x0A, 0xAA, 0, 1, 0, 20});
  ranges.insert(ranges.end(), at, plain.end());
  Write("ilbm_fuzz", "with-range", ranges);
}

void ModSeeds() {
  constexpr std::uint8_t k400Kb = 48;  // 16 + 8 × 48 KB
  fixtures::ModModule example = fixtures::ExampleModule();
  Write("mod_fuzz", "example-31", Prefixed(k400Kb, fixtures::BuildMod(example)));
  example.sampleHeaders = 15;
  Write("mod_fuzz", "example-15", Prefixed(k400Kb, fixtures::BuildMod(example)));
  fixtures::ModModule jumps;
  jumps.samples = {fixtures::SineSample(64, 100)};
  jumps.patterns.resize(2);
  jumps.patterns[0].At(0, 1) = {1, 428, 0xF, 1};
  jumps.patterns[0].At(1, 2) = {1, 113, 0x1, 0x20};
  jumps.patterns[0].At(2, 3) = {1, 856, 0x2, 0x20};
  jumps.patterns[0].At(3, 4) = {0, 0, 0xD, 0};
  jumps.patterns[1].At(0, 1) = {1, 300, 0xA, 0x01};
  jumps.patterns[1].At(1, 1) = {0, 0, 0xB, 0};
  jumps.orders = {0, 1};
  jumps.songLength = 2;
  Write("mod_fuzz", "jumps", Prefixed(k400Kb, fixtures::BuildMod(jumps)));
  Write("mod_fuzz", "example-32kb", Prefixed(2, fixtures::BuildMod(fixtures::ExampleModule())));
}

// A small disk of every kind of entry, its files joined by "FILE" as check_fuzz splits them.
void CheckSeeds() {
  const Bytes menu = fixtures::MenuFile({{'a', "ART", "Ein Artikel"},
                                         {'g', "C.TXT", "Ein Text"},
                                         {'p', "A", "Ein Bild"},
                                         {'q', "A.PCX", "Das Bild im Betrachter"},
                                         {'l', "B.LBM", "Ein IFF-Bild"},
                                         {'x', "", "Ende"}});
  const Bytes picture = fixtures::MakePcxFile(fixtures::Planar16Picture(64, 24, 640, 480, Pattern));
  authoring::IndexedImage image{320, 200, std::vector<std::uint8_t>(320 * 200), {}};
  image.palette.resize(256);
  const Bytes module = fixtures::BuildMod(fixtures::ExampleModule());
  const Bytes files[] = {menu,
                         Text("ART\r\nZeile\r\n*Ende*\r\n"),
                         picture,
                         module,
                         module,
                         picture,
                         authoring::EncodeIlbm(image),
                         Text("Zeile 1\r\nZeile 2\r\n")};
  Bytes joined;
  for (const Bytes& file : files) {
    if (!joined.empty()) joined.insert(joined.end(), {'F', 'I', 'L', 'E'});
    joined.insert(joined.end(), file.begin(), file.end());
  }
  Write("check_fuzz", "every-kind", joined);
}

Bytes ReadBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The demo disk's texts as an archive disk in every format libarchive writes, with a folder, a
// symbolic link and (where the format has them) a hard link.
void ArchiveSeeds() {
  const auto source = [](const char* name) {
    const Bytes bytes = ReadBytes(fs::path(DISKMAG_SOURCE_DIR) / "disk" / name);
    return std::string(bytes.begin(), bytes.end());
  };
  std::vector<fixtures::ArchiveEntry> entries = {
      fixtures::File("menu.dat", source("menu.txt")),
      fixtures::File("LIESMICH.TXT", source("liesmich.txt")),
      fixtures::File("BILDER/CHRONIK.TXT", source("chronik.txt"))};
  fixtures::ArchiveEntry link = fixtures::File("NEU.TXT", "");
  link.type = AE_IFLNK;
  link.link = "BILDER/CHRONIK.TXT";
  entries.push_back(link);
  fixtures::ArchiveEntry hard = fixtures::File("AUCH.TXT", "");
  hard.hardlink = "LIESMICH.TXT";
  const fixtures::ArchiveFormat formats[] = {
      {"zip-stored", archive_write_set_format_zip, fixtures::NoFilter, "zip:compression=store"},
      {"zip", archive_write_set_format_zip, fixtures::NoFilter, nullptr},
      {"7z", archive_write_set_format_7zip, fixtures::NoFilter, nullptr},
      {"tar.gz", archive_write_set_format_pax_restricted, archive_write_add_filter_gzip, nullptr},
      {"tar.bz2", archive_write_set_format_pax_restricted, archive_write_add_filter_bzip2, nullptr},
      {"tar.xz", archive_write_set_format_pax_restricted, archive_write_add_filter_xz, nullptr},
      {"cpio", archive_write_set_format_cpio_newc, fixtures::NoFilter, nullptr},
      {"iso", archive_write_set_format_iso9660, fixtures::NoFilter, "iso9660:rockridge"},
  };
  const fs::path scratch = root / "archive.tmp";
  for (const fixtures::ArchiveFormat& format : formats) {
    std::vector<fixtures::ArchiveEntry> these = entries;
    if (std::string(format.name).starts_with("tar")) these.push_back(hard);
    if (!fixtures::WriteArchive(scratch, format, these)) {
      std::fprintf(stderr, "cannot write the %s seed\n", format.name);
      continue;
    }
    Write("archive_fuzz", std::string("demo.") + format.name, ReadBytes(scratch));
  }
  fs::remove(scratch);
}

// Small FAT volumes: files in the root and a folder, a label, a long-name and a deleted entry; one
// with a chain that loops, one whose folder contains itself.
void FatImageSeeds() {
  using fixtures::kRoot;
  const auto build = [](const std::function<void(fixtures::FatImage&, std::uint32_t)>& damage) {
    fixtures::FatImage image(fixtures::kTinyVolume);
    image.AddEntry(kRoot, fixtures::DirectoryEntry("AUSGABE 3  ", 0x08, 0, 0));
    image.AddEntry(kRoot, fixtures::DirectoryEntry("Amenu", 0x0F, 0, 0));
    image.AddFile(kRoot, "MENU    DAT", "aARTIKEL     Ein Artikel\r\n");
    const auto gone = image.AddFile(kRoot, "GONE    TXT", "gone");
    image.bytes[gone.entryOffset] = 0xE5;
    const auto folder = image.AddFolder(kRoot, "BILDER     ");
    image.AddFile(folder.first, "LANG    TXT", std::string(1500, 'l'));
    damage(image, folder.first);
    return image.bytes;
  };
  Write("fat_image_fuzz", "sound", build([](fixtures::FatImage&, std::uint32_t) {}));
  Write("fat_image_fuzz", "loop", build([](fixtures::FatImage& image, std::uint32_t folder) {
          image.SetFat(folder + 2, folder + 1);
        }));
  Write("fat_image_fuzz", "self", build([](fixtures::FatImage& image, std::uint32_t folder) {
          image.AddEntry(folder, fixtures::DirectoryEntry("SELF       ", 0x10, folder, 0));
        }));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  root = argv[1];
  MenuSeeds();
  ArticleSeeds();
  TextFileSeeds();
  PictureSeeds();
  IlbmSeeds();
  ModSeeds();
  CheckSeeds();
  ArchiveSeeds();
  FatImageSeeds();
  return 0;
}
