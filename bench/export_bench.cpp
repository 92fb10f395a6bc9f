// diskmag export against the number of menu entries: the demo disk with its menu's lines (all
// but "Programm beenden") repeated to 7, 70 and 700 entries, exported into a fresh folder. Each
// entry runs on a fresh machine started at that entry, so the time per entry stays the same
// however far down the menu it lies. One iteration: the whole export (the two music pieces
// included); `perEntry` is the CPU time per entry.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/demo_disk_source.h"
#include "app/export_command.h"
#include "bench_support.h"

namespace {

namespace fs = std::filesystem;

// Standard output goes nowhere while one lives (the demo disk's writer and the export's summary).
class QuietStdout {
 public:
  QuietStdout() : saved_(::dup(STDOUT_FILENO)), null_(::open("/dev/null", O_WRONLY)) {
    std::fflush(stdout);
    ::dup2(null_, STDOUT_FILENO);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(null_);
    ::close(saved_);
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  const int saved_, null_;
};

// The demo disk in a folder of its own with `entries` menu lines.
fs::path DiskOf(int entries) {
  const fs::path disk =
      fs::temp_directory_path() /
      ("diskmag-export-bench-" + std::to_string(::getpid()) + "-" + std::to_string(entries));
  fs::remove_all(disk);
  {
    const QuietStdout quiet;
    app::WriteBuiltInDemoDisk(disk);
  }

  std::ifstream menuIn(disk / "menu.dat", std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(menuIn, line);) {
    if (!line.empty() && line[0] != 'x') lines.push_back(line + "\n");
  }
  menuIn.close();
  std::ofstream menuOut(disk / "menu.dat", std::ios::binary | std::ios::trunc);
  for (int i = 0; i < entries; ++i) menuOut << lines[std::size_t(i) % lines.size()];
  return disk;
}

void BM_ExportEntries(benchmark::State& state) {
  const int entries = int(state.range(0));
  const fs::path disk = DiskOf(entries), out = disk.string() + "-out";
  int status = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(out);
    state.ResumeTiming();
    const QuietStdout quiet;
    status = app::RunExportCommand(disk, {}, out, {});
  }
  fs::remove_all(out);
  fs::remove_all(disk);
  if (status != 0) return state.SkipWithError("the export failed");
  state.counters["entries"] = entries;
  state.counters["perEntry"] = benchmark::Counter(
      entries, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
DISKMAG_BENCHMARK(BM_ExportEntries)->Arg(7)->Arg(70)->Arg(700)->Unit(benchmark::kMillisecond);

}  // namespace
