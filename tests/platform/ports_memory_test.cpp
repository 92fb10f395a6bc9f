// The port bus and the real-mode address space: dispatch, unclaimed ports and memory, segment
// wrap-around, the plain vector table and BIOS data, block moves, software interrupts.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/pc/interrupts.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/video/hercules.h"
#include "support/test_machine.h"

namespace {

class PortsMemoryTest : public support::TestMachine {};

struct DeviceLog {
  std::vector<std::pair<std::uint32_t, std::uint8_t>> writes;
  int blockWrites = 0;
  std::array<std::uint8_t, 0x100> cells{};
};
DeviceLog device;

void ClearDeviceLog() { device = DeviceLog{}; }
std::uint8_t ReadPort(std::uint16_t port) { return std::uint8_t(port & 0xFF); }
void WritePort(std::uint16_t port, std::uint8_t value) { device.writes.push_back({port, value}); }
constexpr std::uint32_t kDeviceLinear = 0xD0000;
std::uint8_t ReadCell(std::uint32_t linear) { return device.cells[linear - kDeviceLinear]; }
void WriteCell(std::uint32_t linear, std::uint8_t value) {
  device.cells[linear - kDeviceLinear] = value;
}
void WriteCells(std::uint32_t linear, const std::uint8_t* source, std::size_t count) {
  ++device.blockWrites;
  for (std::size_t i = 0; i < count; ++i) device.cells[linear - kDeviceLinear + i] = source[i];
}

TEST_F(PortsMemoryTest, UnclaimedPortsReadFFAndIgnoreWrites) {
  platform::PortOut(0x300, 0x12);
  EXPECT_EQ(platform::PortIn(0x300), 0xFF);
  EXPECT_EQ(platform::PortIn(0xFFFF), 0xFF);
}

TEST_F(PortsMemoryTest, ClaimedPortsReachTheirDeviceAndALaterClaimWins) {
  ClearDeviceLog();
  platform::ClaimPorts(0x300, 0x303, {ReadPort, WritePort});
  EXPECT_EQ(platform::PortIn(0x302), 0x02);
  platform::PortOut(0x303, 0x44);
  ASSERT_EQ(device.writes.size(), 1u);
  EXPECT_EQ(device.writes[0], (std::pair<std::uint32_t, std::uint8_t>{0x303, 0x44}));
  platform::ClaimPorts(0x302, 0x302, {});
  EXPECT_EQ(platform::PortIn(0x302), 0xFF);
  EXPECT_EQ(platform::PortIn(0x301), 0x01);
}

TEST_F(PortsMemoryTest, ResetReleasesClaimedPorts) {
  platform::ClaimPorts(0x300, 0x300, {ReadPort, WritePort});
  support::ResetTestMachine();
  EXPECT_EQ(platform::PortIn(0x300), 0xFF);
}

TEST_F(PortsMemoryTest, VectorTableAndBiosDataArePlainMemory) {
  platform::MemWriteWord(0x0000, 0x0020, 0xBEEF);
  EXPECT_EQ(platform::MemRead(0x0000, 0x0020), 0xEF);
  EXPECT_EQ(platform::MemReadWord(0x0002, 0x0000), 0xBEEF);  // the same linear address
  platform::MemWrite(0x0040, 0x00FF, 0x5A);
  EXPECT_EQ(platform::MemRead(0x0000, 0x04FF), 0x5A);
  platform::MemWrite(0x0050, 0x0000, 0x12);  // 00500h is past the BIOS data
  EXPECT_EQ(platform::MemRead(0x0050, 0x0000), 0xFF);
}

TEST_F(PortsMemoryTest, OffsetsWrapWithinTheirSegmentAndAddressesAtOneMegabyte) {
  platform::MemWriteWord(0x0040, 0xFFFF, 0x1234);  // high byte lands at 0040:0000
  EXPECT_EQ(platform::MemRead(0x0000, 0x0400), 0x12);
  platform::MemWrite(0xFFFF, 0x0010, 0x77);  // FFFF:0010 is linear 0 with address line 20 off
  EXPECT_EQ(platform::MemRead(0x0000, 0x0000), 0x77);
  const std::array<std::uint8_t, 3> bytes{1, 2, 3};
  platform::MoveToMem(0x0040, 0xFFFF, bytes.data(), bytes.size());
  EXPECT_EQ(platform::MemRead(0x0040, 0x0000), 2);
  EXPECT_EQ(platform::MemRead(0x0040, 0x0001), 3);
}

TEST_F(PortsMemoryTest, BlockFormsGoThroughTheClaimingDevice) {
  ClearDeviceLog();
  platform::ClaimMemory(kDeviceLinear, kDeviceLinear + 0xFF, {ReadCell, WriteCell, WriteCells});
  const std::array<std::uint8_t, 4> bytes{9, 8, 7, 6};
  platform::MoveToMem(0xD000, 0x0010, bytes.data(), bytes.size());
  EXPECT_EQ(device.blockWrites, 1);
  platform::FillMem(0xD000, 0x0020, 3, 0xAB);
  std::array<std::uint8_t, 4> back{};
  platform::MoveFromMem(0xD000, 0x0010, back.data(), back.size());
  EXPECT_EQ(back, bytes);
  EXPECT_EQ(platform::MemRead(0xD002, 0x0002), 0xAB);  // D0022h
  EXPECT_EQ(platform::MemRead(0xD000, 0x0023), 0x00);
  // A block running past the claimed range goes byte by byte; the rest reads FFh.
  platform::MoveToMem(0xD000, 0x00FE, bytes.data(), bytes.size());
  EXPECT_EQ(device.blockWrites, 1);
  EXPECT_EQ(platform::MemRead(0xD000, 0x00FF), 8);
  EXPECT_EQ(platform::MemRead(0xD000, 0x0100), 0xFF);
}

TEST_F(PortsMemoryTest, BlockFormsCostOnePlatformCall) {
  const platform::Ticks before = platform::Now();
  platform::FillMem(0x0000, 0x0100, 0x100, 0);
  EXPECT_EQ(platform::Now() - before, platform::kCallCostTicks);
}

struct BiosDataCase {
  platform::Adapter adapter;
  std::uint8_t mode;
  std::uint16_t crtBase;
};

void PrintTo(const BiosDataCase& c, std::ostream* os) { *os << int(c.mode); }

class BiosDataTest : public ::testing::TestWithParam<BiosDataCase> {};

TEST_P(BiosDataTest, ResetSetsTheModeAndCrtPort) {
  support::ResetTestMachine({.adapter = GetParam().adapter});
  EXPECT_EQ(platform::MemRead(platform::kBiosDataSegment, platform::kBiosVideoMode),
            GetParam().mode);
  EXPECT_EQ(platform::MemReadWord(platform::kBiosDataSegment, platform::kBiosCrtBasePort),
            GetParam().crtBase);
}

INSTANTIATE_TEST_SUITE_P(EachAdapter, BiosDataTest,
                         ::testing::Values(BiosDataCase{platform::Adapter::Vga, 3, 0x3D4},
                                           BiosDataCase{platform::Adapter::Ega, 3, 0x3D4},
                                           BiosDataCase{platform::Adapter::Hercules, 7, 0x3B4}));

void DoubleBx(platform::Registers& regs) { regs.bx = std::uint16_t(regs.bx * 2); }

TEST_F(PortsMemoryTest, IntrCallsTheRegisteredServiceOrLeavesTheRecord) {
  platform::Registers regs;
  regs.bx = 21;
  platform::Intr(0x60, regs);
  EXPECT_EQ(regs.bx, 21);
  platform::RegisterSoftwareInterrupt(0x60, DoubleBx);
  platform::Intr(0x60, regs);
  EXPECT_EQ(regs.bx, 42);
}

TEST_F(PortsMemoryTest, VectorsAreSlots) {
  platform::InterruptHandler original = platform::GetIntVec(8);
  platform::SetIntVec(8, nullptr);
  EXPECT_EQ(platform::GetIntVec(8), nullptr);
  platform::SetIntVec(8, original);
  EXPECT_EQ(platform::GetIntVec(8), &platform::BiosClockTick);
}

// A fill over Hercules memory writes the second page only while the configuration maps it.
TEST(HerculesFillTest, FillsOnlyTheMappedPages) {
  for (const std::uint8_t configuration : {0x00, 0x03}) {
    support::ResetTestMachine({.adapter = platform::Adapter::Hercules});
    platform::PortOut(0x3BF, configuration);
    platform::FillMem(0xB000, 0x7FFE, 4, 0x5C);
    const bool secondPage = configuration & 0x02;
    EXPECT_EQ(platform::Hercules().memory[0x7FFF], 0x5C);
    EXPECT_EQ(platform::Hercules().memory[0x8000], secondPage ? 0x5C : 0x00);
    EXPECT_EQ(platform::Hercules().memory[0x8002], 0x00);
  }
}

}  // namespace
