// `diskmag check` against the number of menu entries: the demo disk with a menu.dat of N
// entries, each naming a text file of its own. Every entry's check costs the same whatever the
// disk holds, so the instructions of one check grow linearly with N.

#include <cstdio>
#include <map>
#include <string>

#include "app/check_command.h"
#include "bench_support.h"
#include "demo_disk/embedded_files.h"
#include "platform/runtime/disk.h"

namespace {

// The demo disk's files with a menu of `entries` text files T0000.TXT, T0001.TXT, ….
std::map<std::string, bench::Bytes> DiskOf(int entries) {
  std::map<std::string, bench::Bytes> files;
  for (const demo_disk::EmbeddedFile& file : demo_disk::Files())
    files.emplace(file.name, bench::Bytes(file.bytes, file.bytes + file.size));
  std::string menu;
  for (int i = 0; i < entries; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "T%04d.TXT", i);
    menu += "g" + std::string(name) + std::string(12 - std::string(name).size(), ' ') + "Text " +
            std::to_string(i) + "\r\n";
    const std::string text = "Line one\r\nLine two\r\n";
    files[name] = bench::Bytes(text.begin(), text.end());
  }
  files["menu.dat"] = bench::Bytes(menu.begin(), menu.end());
  return files;
}

void CheckEntries(benchmark::State& state) {
  const std::map<std::string, bench::Bytes> files = DiskOf(int(state.range(0)));
  for (auto _ : state) {
    platform::MountMemory(files);
    benchmark::DoNotOptimize(app::CheckMountedDisk("bench"));
  }
  state.counters["entries"] = double(state.range(0));
}

}  // namespace

DISKMAG_BENCHMARK(CheckEntries)->Arg(50)->Arg(125)->Arg(250)->Arg(500)->Arg(700);
