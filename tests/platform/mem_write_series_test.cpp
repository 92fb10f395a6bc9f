// MemWriteSeries against a loop of MemWrite calls, and MemPlotBits against a loop of MemRead and
// MemWrite, while the timer interrupts every few hundred ticks: the same bytes land in memory,
// each interrupt runs at the same machine time and sees the same bytes written, and the series
// ends at the same machine time.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/pc/interrupts.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/video/hercules.h"
#include "platform/video/vga_memory.h"
#include "support/test_machine.h"

namespace {

using platform::Ticks;

struct SeriesCase {
  const char* name;
  std::uint8_t mode;
  std::uint16_t segment, offset;
  std::uint16_t count;
  std::uint16_t reload;  // channel 0's period in ticks
};

void PrintTo(const SeriesCase& c, std::ostream* os) { *os << c.name; }

// What the machine looked like at each interrupt and after the series.
struct Observed {
  std::vector<Ticks> interruptTimes;
  std::vector<std::vector<std::uint32_t>> planesAtInterrupts;
  std::vector<std::vector<std::uint8_t>> textAtInterrupts;
  std::vector<std::vector<std::uint8_t>> herculesAtInterrupts;
  std::vector<std::uint32_t> planes;
  std::vector<std::uint8_t> text;
  std::vector<std::uint8_t> hercules;
  std::vector<std::uint8_t> plain;
  Ticks end = 0;

  bool operator==(const Observed&) const = default;
};
Observed observed;

std::vector<std::uint32_t> Planes() {
  const auto& planes = platform::VgaMemory().planes;
  return {planes.begin(), planes.end()};
}

std::vector<std::uint8_t> Hercules() {
  const auto& memory = platform::Hercules().memory;
  return {memory.begin(), memory.end()};
}

std::vector<std::uint8_t> Text() {
  const auto& text = platform::VgaMemory().text;
  return {text.begin(), text.end()};
}

void RecordingHandler() {
  observed.interruptTimes.push_back(platform::Now());
  observed.planesAtInterrupts.push_back(Planes());
  observed.textAtInterrupts.push_back(Text());
  observed.herculesAtInterrupts.push_back(Hercules());
  platform::PortOut(0x20, 0x20);
}

// The machine in `c.mode`, channel 0 every `c.reload` ticks, `write` done, and what it saw.
template <typename Write>
Observed RunWith(const SeriesCase& c, platform::Adapter adapter, Write write) {
  support::ResetTestMachine({.adapter = adapter});
  platform::Registers regs;
  regs.ax = c.mode;
  if (adapter != platform::Adapter::Hercules) platform::Intr(0x10, regs);
  observed = Observed{};
  platform::SetIntVec(8, RecordingHandler);
  platform::PortOut(0x43, 0x36);
  platform::PortOut(0x40, std::uint8_t(c.reload & 0xFF));
  platform::PortOut(0x40, std::uint8_t(c.reload >> 8));
  write();
  observed.end = platform::Now();
  observed.planes = Planes();
  observed.text = Text();
  observed.hercules = Hercules();
  for (std::uint16_t offset = 0; offset < 0x500; ++offset) {
    observed.plain.push_back(platform::MemRead(0, offset));
  }
  return observed;
}

void ExpectSameRuns(const Observed& block, const Observed& oneByOne) {
  EXPECT_GT(oneByOne.interruptTimes.size(), 2u);
  EXPECT_EQ(block.interruptTimes, oneByOne.interruptTimes);
  EXPECT_TRUE(block == oneByOne);
}

class MemWriteSeries : public testing::TestWithParam<SeriesCase> {};

TEST_P(MemWriteSeries, EqualsOneMemWriteAByte) {
  const SeriesCase& c = GetParam();
  std::vector<std::uint8_t> bytes(c.count);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 13 + 5);
  ExpectSameRuns(
      RunWith(c, platform::Adapter::Vga,
              [&] { platform::MemWriteSeries(c.segment, c.offset, bytes.data(), c.count); }),
      RunWith(c, platform::Adapter::Vga, [&] {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
          platform::MemWrite(c.segment, std::uint16_t(c.offset + i), bytes[i]);
        }
      }));
}

// Plots of one bit a pixel, several on each byte, set and cleared: on the Hercules page and on
// the planar VGA (whose reads load the latches).
TEST(MemPlotBits, EqualsAMemReadAndAMemWriteAPlot) {
  for (const auto& [plotCase, plotAdapter] :
       {std::pair{SeriesCase{"Hercules", 0, 0xB000, 0, 6000, 700}, platform::Adapter::Hercules},
        std::pair{SeriesCase{"Planar", 0x12, 0xA000, 0, 3000, 333}, platform::Adapter::Vga}}) {
    // Plain names for the lambdas below: clang 14 takes no captures of structured bindings.
    const SeriesCase& c = plotCase;
    const platform::Adapter adapter = plotAdapter;
    SCOPED_TRACE(c.name);
    std::vector<platform::BitPlot> plots(c.count);
    for (std::size_t i = 0; i < plots.size(); ++i) {
      plots[i] = {std::uint16_t(i * 7919 % 0x7FF0 / 3), std::uint8_t(0x80 >> (i % 8)), i % 3 != 0};
    }
    ExpectSameRuns(
        RunWith(c, adapter, [&] { platform::MemPlotBits(c.segment, plots.data(), plots.size()); }),
        RunWith(c, adapter, [&] {
          for (const platform::BitPlot& plot : plots) {
            const std::uint8_t byte = platform::MemRead(c.segment, plot.offset);
            platform::MemWrite(c.segment, plot.offset,
                               plot.set ? byte | plot.mask : byte & ~plot.mask);
          }
        }));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Memories, MemWriteSeries,
    testing::Values(SeriesCase{"Chain4", 0x13, 0xA000, 1283, 30000, 997},
                    SeriesCase{"Planar", 0x12, 0xA000, 80 * 7, 9000, 500},
                    SeriesCase{"WrapsInTheSegment", 0x13, 0xA000, 0xFF00, 2000, 300},
                    SeriesCase{"TextMemory", 0x03, 0xB800, 7, 20000, 1500},
                    SeriesCase{"AcrossTwoDevices", 0x03, 0xAFFF, 0xFF00, 1000, 256},
                    SeriesCase{"PlainMemory", 0x13, 0x0000, 0x0100, 0x300, 200}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
