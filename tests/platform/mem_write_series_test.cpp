// MemWriteSeries against a loop of MemWrite calls while the timer interrupts every few hundred
// ticks: the same bytes land in memory, each interrupt runs at the same machine time and sees
// the same bytes written, and the series ends at the same machine time.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/pc/interrupts.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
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
  std::vector<std::uint32_t> planes;
  std::vector<std::uint8_t> text;
  std::vector<std::uint8_t> plain;
  Ticks end = 0;

  bool operator==(const Observed&) const = default;
};
Observed observed;

std::vector<std::uint32_t> Planes() {
  const auto& planes = platform::VgaMemory().planes;
  return {planes.begin(), planes.end()};
}

std::vector<std::uint8_t> Text() {
  const auto& text = platform::VgaMemory().text;
  return {text.begin(), text.end()};
}

void RecordingHandler() {
  observed.interruptTimes.push_back(platform::Now());
  observed.planesAtInterrupts.push_back(Planes());
  observed.textAtInterrupts.push_back(Text());
  platform::PortOut(0x20, 0x20);
}

class MemWriteSeries : public testing::TestWithParam<SeriesCase> {
 protected:
  static Observed Run(const SeriesCase& c, bool asSeries) {
    support::ResetTestMachine();
    platform::Registers regs;
    regs.ax = c.mode;
    platform::Intr(0x10, regs);
    observed = Observed{};
    platform::SetIntVec(8, RecordingHandler);
    platform::PortOut(0x43, 0x36);
    platform::PortOut(0x40, std::uint8_t(c.reload & 0xFF));
    platform::PortOut(0x40, std::uint8_t(c.reload >> 8));
    std::vector<std::uint8_t> bytes(c.count);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 13 + 5);
    if (asSeries) {
      platform::MemWriteSeries(c.segment, c.offset, bytes.data(), bytes.size());
    } else {
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        platform::MemWrite(c.segment, std::uint16_t(c.offset + i), bytes[i]);
      }
    }
    observed.end = platform::Now();
    observed.planes = Planes();
    observed.text = Text();
    for (std::uint16_t offset = 0; offset < 0x500; ++offset) {
      observed.plain.push_back(platform::MemRead(0, offset));
    }
    return observed;
  }
};

TEST_P(MemWriteSeries, EqualsOneMemWriteAByte) {
  const Observed series = Run(GetParam(), true);
  const Observed bytes = Run(GetParam(), false);
  EXPECT_GT(bytes.interruptTimes.size(), 2u);
  EXPECT_EQ(series.interruptTimes, bytes.interruptTimes);
  EXPECT_TRUE(series == bytes);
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
