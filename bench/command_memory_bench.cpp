// Peak host memory of `diskmag check` and `diskmag convert` on inputs of the largest sizes they
// meet: each iteration runs the command in a child process of its own and reports the child's
// peak resident size (counter peak_MB; the bounds are 64 MB for check, 256 MB for convert).
//
// The inputs are made once in a temporary folder: for check, the demo disk with a menu.dat of
// 8 MiB of line ends (the catalogue fills the heap), with 8 MiB of line ends after its articles
// and a text of one 8 MiB line, and with its pictures, texts and modules followed by zeros up to
// 2,000,000,000 bytes (sparse files); for convert, PNGs of
// 8192 × 8192 pixels, plain and interlaced, and a picture of noise at the largest size
// --keep-size takes.

#include <benchmark/benchmark.h>
#include <png.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/check_command.h"
#include "app/convert_command.h"
#include "app/demo_disk_source.h"

namespace {

namespace fs = std::filesystem;

constexpr std::uintmax_t kSparseBytes = 2'000'000'000;
constexpr std::size_t kTextBytes = 8 << 20;

// Runs `command` in a child process; its peak resident size in MB.
double PeakMegabytes(const std::function<void()>& command) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    std::freopen("/dev/null", "w", stdout);
    command();
    _exit(0);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return double(usage.ru_maxrss) / 1024;
}

// A `width` × `height` RGB PNG written a row at a time (the picture never lies in memory whole).
void WriteLargePng(const fs::path& path, int width, int height, bool interlaced, bool noise) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_init_io(png, file);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const int passes = png_set_interlace_handling(png);
  std::vector<png_byte> row(std::size_t(width) * 3);
  std::uint32_t random = 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        random = random * 1664525u + 1013904223u;
        row[3 * std::size_t(x)] = png_byte(noise ? random >> 24 : x * 255 / width);
        row[3 * std::size_t(x) + 1] = png_byte(noise ? random >> 16 : y * 255 / height);
        row[3 * std::size_t(x) + 2] = png_byte(noise ? random >> 8 : (x ^ y));
      }
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

class Inputs {
 public:
  Inputs() {
    char pattern[] = "/tmp/diskmag-memory-bench-XXXXXX";
    folder_ = mkdtemp(pattern);
    std::fflush(stdout);
    app::WriteBuiltInDemoDisk(folder_ / "long-menu");
    std::ofstream(folder_ / "long-menu" / "menu.dat", std::ios::trunc)
        << std::string(kTextBytes, '\r');
    app::WriteBuiltInDemoDisk(folder_ / "long-texts");
    std::ofstream(folder_ / "long-texts" / "artikel.dat", std::ios::app)
        << std::string(kTextBytes, '\r');
    std::ofstream(folder_ / "long-texts" / "CHRONIK.TXT", std::ios::app)
        << std::string(kTextBytes, 'x');
    app::WriteBuiltInDemoDisk(folder_ / "sparse");
    for (const char* name : {"FRAKTAL.PCX", "LANDSCH.PCX", "ABEND.LBM", "CHRONIK.TXT",
                             "artikel.dat", "mod1.mod", "mod2.mod"})
      fs::resize_file(folder_ / "sparse" / name, kSparseBytes);
    WriteLargePng(folder_ / "plain.png", 8192, 8192, false, false);
    WriteLargePng(folder_ / "interlaced.png", 8192, 8192, true, false);
    WriteLargePng(folder_ / "noise.png", 2048, 1536, false, true);
  }
  ~Inputs() { fs::remove_all(folder_); }

  fs::path Path(const char* name) const { return folder_ / name; }

 private:
  fs::path folder_;
};

const Inputs& TheInputs() {
  static const Inputs inputs;
  return inputs;
}

void Measure(benchmark::State& state, const std::function<void()>& command) {
  double peak = 0;
  for (auto _ : state) peak = PeakMegabytes(command);
  state.counters["peak_MB"] = peak;
}

void BM_CheckLongMenu(benchmark::State& state) {
  const fs::path disk = TheInputs().Path("long-menu");
  Measure(state, [&] { app::RunCheckCommand(disk); });
}

void BM_CheckLongTexts(benchmark::State& state) {
  const fs::path disk = TheInputs().Path("long-texts");
  Measure(state, [&] { app::RunCheckCommand(disk); });
}

void BM_CheckSparseFiles(benchmark::State& state) {
  const fs::path disk = TheInputs().Path("sparse");
  Measure(state, [&] { app::RunCheckCommand(disk); });
}

void BM_ConvertLargest(benchmark::State& state, const char* input, const char* output,
                       app::ConvertOptions options) {
  const fs::path in = TheInputs().Path(input), out = TheInputs().Path(output);
  Measure(state, [&] { app::RunConvertCommand(in, out, options); });
}

}  // namespace

BENCHMARK(BM_CheckLongMenu)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckLongTexts)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckSparseFiles)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertLargest, Pcx256, "plain.png", "out.pcx", {256})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertLargest, Pcx16Interlaced, "interlaced.png", "out16.pcx", {16, true})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertLargest, IlbmInterlaced, "interlaced.png", "out.lbm", {256})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ConvertLargest, KeepSizeNoise, "noise.png", "noise.pcx", {256, true, true})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
