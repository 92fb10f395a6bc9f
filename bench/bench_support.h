#pragma once
// Shared by the benchmark programs.
//
// DISKMAG_BENCHMARK(fn) registers a benchmark like BENCHMARK(fn); when the environment variable
// DISKMAG_BENCH_ITERATIONS is set it runs exactly that many iterations, so that bench/compare.sh
// can take the instruction count of one iteration under callgrind as the difference between two
// runs (the set-up cancels out).
//
// DemoFile gives a file of the built-in demo disk, the same bytes `diskmag demo-disk DIR`
// writes, so that the benchmarks and the peers in compare.sh decode the same inputs;
// MountPicture lets compare.sh choose another picture file.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "demo_disk/embedded_files.h"
#include "platform/runtime/disk.h"

namespace bench {

using Bytes = std::vector<std::uint8_t>;

inline void CountedIterations(benchmark::internal::Benchmark* benchmark) {
  if (const char* count = std::getenv("DISKMAG_BENCH_ITERATIONS")) {
    benchmark->Iterations(std::strtoll(count, nullptr, 10));
  }
}

// The demo disk file `name` (as the disk spells it); empty when this build has no such file.
inline Bytes DemoFile(std::string_view name) {
  for (const demo_disk::EmbeddedFile& file : demo_disk::Files()) {
    if (name == file.name) return Bytes(file.bytes, file.bytes + file.size);
  }
  return {};
}

// Mounts the demo disk files `names` as the disk; false (and the benchmark skipped) when one of
// them is missing or empty.
inline bool MountDemoFiles(benchmark::State& state, std::initializer_list<std::string> names) {
  std::map<std::string, Bytes> files;
  for (const std::string& name : names) {
    Bytes bytes = DemoFile(name);
    if (bytes.empty()) {
      state.SkipWithError(("the demo disk has no " + name).c_str());
      return false;
    }
    files.emplace(name, std::move(bytes));
  }
  platform::MountMemory(std::move(files));
  return true;
}

// Mounts the picture a picture benchmark shows and gives its name on the disk: the demo disk's
// `demoName`, or the host file that the environment variable DISKMAG_BENCH_PICTURE names (so
// that bench/compare.sh measures the same code on other pictures). Empty, and the benchmark
// skipped, when there is no such file.
inline std::string MountPicture(benchmark::State& state, const std::string& demoName) {
  const char* chosen = std::getenv("DISKMAG_BENCH_PICTURE");
  if (chosen == nullptr || *chosen == '\0')
    return MountDemoFiles(state, {demoName}) ? demoName : "";
  const std::filesystem::path path(chosen);
  std::ifstream file(path, std::ios::binary);
  Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.empty()) {
    state.SkipWithError(("cannot read " + path.string()).c_str());
    return "";
  }
  const std::string name = path.filename().string();
  platform::MountMemory({{name, std::move(bytes)}});
  return name;
}

}  // namespace bench

#define DISKMAG_BENCHMARK(fn) BENCHMARK(fn)->Apply(bench::CountedIterations)
