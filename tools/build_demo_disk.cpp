// build_demo_disk SOURCE_DIR OUT_DIR: computes every file of the built-in demo disk and writes
// it into OUT_DIR. The texts come from SOURCE_DIR (disk/ of the source tree) as UTF-8; the
// pictures and the two modules are computed here. The build embeds OUT_DIR into the program.

#include <cstdio>
#include <exception>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "demo_disk/demo_disk.h"

namespace {

namespace fs = std::filesystem;
using demo_disk::Bytes;
using demo_disk::TextKind;

struct DiskFile {
  const char* name;
  std::function<Bytes()> make;
};

std::vector<DiskFile> DiskFiles(const fs::path& source) {
  auto text = [source](const char* file, TextKind kind) {
    return [source, file, kind] { return demo_disk::DosTextFile(source / file, kind); };
  };
  return {
      {"menu.dat", text("menu.txt", TextKind::Menu)},
      {"artikel.dat", text("artikel.txt", TextKind::Article)},
      {"LIESMICH.TXT", text("liesmich.txt", TextKind::TextFile)},
      {"CHRONIK.TXT", text("chronik.txt", TextKind::TextFile)},
      {"bestmenu.pcx", demo_disk::MenuPicture},
      {"FRAKTAL.PCX", demo_disk::FractalPicture},
      {"PLASMA.PCX", demo_disk::PlasmaPicture},
      {"LANDSCH.PCX", demo_disk::LandscapePicture},
      {"KUGELN.PCX", demo_disk::SpheresPicture},
      {"ABEND.LBM", demo_disk::SunsetPicture},
      {"mod1.mod", demo_disk::FirstSong},
      {"mod2.mod", demo_disk::SecondSong},
  };
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: build_demo_disk SOURCE_DIR OUT_DIR\n");
    return 2;
  }
  try {
    const fs::path out = argv[2];
    fs::create_directories(out);
    for (const DiskFile& file : DiskFiles(argv[1])) {
      const Bytes bytes = file.make();
      WriteFile(out / file.name, bytes);
      std::printf("%-13s %7zu bytes\n", file.name, bytes.size());
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "build_demo_disk: %s\n", error.what());
    return 1;
  }
  return 0;
}
