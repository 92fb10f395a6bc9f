// The codes of columns past the screen are read without calling the pixel writer. Each display
// path is run twice on headers claiming lines far wider than the screen, over files that end
// long before the picture (so the stale read buffer comes round again and again): once with the
// path's own writer, whose columns past the screen are skipped (and whose VGA and EGA bytes are
// collected and written as series), and once with a wrapper the decoder does not know, which it
// calls for every column (for VGA and EGA one MemWrite a byte at once). Screen, machine time,
// file and buffer positions and the random sequence must come out the same.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pictures/pcx_display.h"
#include "pictures/pcx_viewer.h"
#include "pictures/pcx_viewer_state.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/dos_files.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/runtime.h"
#include "platform/video/hercules.h"
#include "platform/video/vga_memory.h"
#include "support/test_machine.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using pictures::PlotProcedure;
using platform::Adapter;

// The VGA and EGA writers as one MemWrite a byte, at once: what PlotLinear (320 bytes a row)
// and PlotPlanar (80), which collect a line's bytes and write them as one series, must equal.
template <std::uint16_t kRowBytes>
void PlotEachByte(std::uint16_t x, std::uint16_t row, std::uint8_t value) {
  if (x - 1u >= kRowBytes) return;
  platform::MemWrite(0xA000, std::uint16_t(kRowBytes * row + x - 1), value);
}

struct PathCase {
  const char* name;
  Adapter adapter;
  int bitsPerPixel, planes;
  PlotProcedure writer;   // the path's own
  PlotProcedure wrapper;  // the same plots behind a pointer the decoder does not know
  void (*setup)();
  void (*draw)();
};

constexpr PathCase kPaths[] = {
    {"Vga256", Adapter::Vga, 8, 1, pictures::PlotLinear, PlotEachByte<320>, pictures::SetupVga256,
     pictures::DrawLinear},
    {"Vga16", Adapter::Vga, 1, 4, pictures::PlotPlanar, PlotEachByte<80>, pictures::SetupVga16,
     pictures::DrawPlanar},
    {"Ega16", Adapter::Ega, 1, 4, pictures::PlotPlanar, PlotEachByte<80>, pictures::SetupEga16,
     pictures::DrawPlanar},
    {"Hercules256", Adapter::Hercules, 8, 1, pictures::PlotHerculesByte,
     [](std::uint16_t x, std::uint16_t r, std::uint8_t v) { pictures::PlotHerculesByte(x, r, v); },
     pictures::SetupHercules256, pictures::DrawHercules256},
    {"Hercules16", Adapter::Hercules, 1, 4, pictures::CollectMonoBits,
     [](std::uint16_t x, std::uint16_t r, std::uint8_t v) { pictures::CollectMonoBits(x, r, v); },
     pictures::SetupHercules16, pictures::DrawHercules16},
};

struct DataCase {
  const char* name;
  std::uint16_t bytesPerLine;
  std::uint16_t lines;
  std::size_t dataBytes;  // after the header
  std::uint8_t (*byteAt)(std::size_t i);
};

constexpr DataCase kData[] = {
    // Runs of every length, single bytes, empty runs and a run on the buffer's last byte.
    {"MixedCodesWidest", 0xFFFF, 6, 9000,
     [](std::size_t i) { return std::uint8_t(i % 7 == 0 ? 0xC0 | (i * 13 % 64) : i * 29 % 0xC0); }},
    {"RunsReachingColumn65536", 0xFFFE, 5, 5000,
     [](std::size_t i) { return std::uint8_t(i % 2 ? 0x5A : 0xFF); }},
    {"SingleBytesPastTheFile", 3000, 40, 300, [](std::size_t i) { return std::uint8_t(i % 0xBF); }},
    {"EmptyRunsAndShortRuns", 40000, 8, 4097 * 2 + 5,
     [](std::size_t i) { return std::uint8_t(i % 3 == 0 ? 0xC0 + i % 3 : 0x11 * (i % 15)); }},
    // Ten single bytes, then runs of 63: one starts at column 263 and crosses column 320.
    {"LongRunsAcrossTheScreenEdge", 388, 4, 4 * 22,
     [](std::size_t i) {
       const std::size_t j = i % 22;
       return std::uint8_t(j < 10 ? 0x11 + j : (j - 10) % 2 == 0 ? 0xFF : 0x40 + j);
     }},
    {"JustPastTheScreen", 100, 30, 2000,
     [](std::size_t i) { return std::uint8_t(i % 5 == 0 ? 0xC3 : i % 0xC0); }},
};

struct Outcome {
  std::vector<std::uint32_t> planes;
  std::vector<std::uint8_t> hercules;
  platform::Ticks machineTime = 0;
  std::int32_t filePosition = 0;
  std::uint16_t readPosition = 0;
  std::uint16_t nextRandom = 0;
  bool operator==(const Outcome&) const = default;
};

class PcxCodeSkipTest : public support::TestMachineWithParam<std::tuple<PathCase, DataCase>> {
 protected:
  static Bytes File(const PathCase& path, const DataCase& data) {
    Bytes file(128);
    file[0] = 0x0A;
    file[1] = 5;
    file[2] = 1;
    file[3] = std::uint8_t(path.bitsPerPixel);
    file[10] = std::uint8_t(data.lines - 1);
    for (int i = 16; i < 64; ++i) file[i] = std::uint8_t(i * 37);  // header palette
    file[65] = std::uint8_t(path.planes);
    file[66] = std::uint8_t(data.bytesPerLine);
    file[67] = std::uint8_t(data.bytesPerLine >> 8);
    for (std::size_t i = 0; i < data.dataBytes; ++i) file.push_back(data.byteAt(i));
    for (int i = 0; i < 768; ++i) file.push_back(std::uint8_t(i * 11));  // the 256-colour palette
    return file;
  }

  // The path as the viewer runs it, with `writer` for the drawing.
  static Outcome Run(const PathCase& path, const Bytes& file, PlotProcedure writer) {
    Restart(WithAdapter(path.adapter));
    platform::MountMemory({{"pic.pcx", file}});
    pictures::pcxViewer = {};
    platform::Assign(pictures::pcxViewer.file, "PIC.PCX");
    platform::Reset(pictures::pcxViewer.file, 1);
    pictures::pcxViewer.headerBlock = static_cast<std::uint8_t*>(platform::GetMem(128));
    platform::BlockRead(pictures::pcxViewer.file, pictures::pcxViewer.headerBlock, 128);
    pictures::pcxViewer.header = pictures::ReadPcxHeader(pictures::pcxViewer.headerBlock);
    pictures::pcxViewer.readBuffer =
        static_cast<std::uint8_t*>(platform::GetMem(pictures::kPcxReadBufferBytes));
    pictures::pcxViewer.readPosition = 0xFFFF;
    pictures::plotProc = path.writer;
    path.setup();
    pictures::plotProc = writer;
    path.draw();
    Outcome outcome;
    const auto& planes = platform::VgaMemory().planes;
    outcome.planes.assign(planes.begin(), planes.end());
    const auto& hercules = platform::Hercules().memory;
    outcome.hercules.assign(hercules.begin(), hercules.end());
    outcome.machineTime = platform::Now();
    outcome.filePosition = platform::FilePos(pictures::pcxViewer.file);
    outcome.readPosition = pictures::pcxViewer.readPosition;
    outcome.nextRandom = platform::Random(65535);
    return outcome;
  }
};

TEST_P(PcxCodeSkipTest, SkippedColumnsEndAsDrawnOnes) {
  const auto& [path, data] = GetParam();
  const Bytes file = File(path, data);
  EXPECT_TRUE(Run(path, file, path.writer) == Run(path, file, path.wrapper));
}

INSTANTIATE_TEST_SUITE_P(WideHeaders, PcxCodeSkipTest,
                         testing::Combine(testing::ValuesIn(kPaths), testing::ValuesIn(kData)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
