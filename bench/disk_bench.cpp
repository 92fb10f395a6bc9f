// The cost of opening a file on a host folder disk against the folder's size: the index of 8.3
// names is listed once per mount, so one open (or one miss) costs the same among 5 files or 5,000.

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "bench_support.h"
#include "platform/runtime/disk.h"

namespace {

namespace fs = std::filesystem;

// A folder of `count` small files F0000.DAT, F0001.DAT, …, made once per count for the process.
const fs::path& FolderOf(int count) {
  static std::map<int, fs::path> folders;
  auto [entry, added] = folders.try_emplace(count);
  if (added) {
    entry->second =
        fs::temp_directory_path() /
        ("diskmag-disk-bench-" + std::to_string(::getpid()) + "-" + std::to_string(count));
    fs::create_directories(entry->second);
    for (int i = 0; i < count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "F%04d.DAT", i);
      std::ofstream(entry->second / name) << "data";
    }
    // A folder changed less than two seconds ago is listed again at every miss: let it settle.
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    std::atexit([] {
      for (const auto& [n, folder] : folders) fs::remove_all(folder);
    });
  }
  return entry->second;
}

void Open(benchmark::State& state, const char* dosName) {
  platform::MountDirectory(FolderOf(int(state.range(0))));
  platform::OpenDiskFile(dosName);  // the first open lists the folder
  for (auto _ : state) {
    platform::DiskOpen opened = platform::OpenDiskFile(dosName);
    benchmark::DoNotOptimize(opened.dosError);
  }
  state.counters["files"] = double(state.range(0));
}

void OpenAFile(benchmark::State& state) { Open(state, "f0003.dat"); }
void OpenAMissingFile(benchmark::State& state) { Open(state, "missing.dat"); }

// Mount and first open together: the one listing of the folder.
void MountAndFirstOpen(benchmark::State& state) {
  const fs::path& folder = FolderOf(int(state.range(0)));
  for (auto _ : state) {
    platform::MountDirectory(folder);
    platform::DiskOpen opened = platform::OpenDiskFile("f0003.dat");
    benchmark::DoNotOptimize(opened.dosError);
  }
  state.counters["files"] = double(state.range(0));
}

}  // namespace

DISKMAG_BENCHMARK(OpenAFile)->Arg(5)->Arg(5000);
DISKMAG_BENCHMARK(OpenAMissingFile)->Arg(5)->Arg(5000);
DISKMAG_BENCHMARK(MountAndFirstOpen)->Arg(5)->Arg(5000);
