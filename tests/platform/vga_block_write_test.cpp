// Block moves and fills into A000h against the same bytes written one at a time: whatever the
// map mask, chain-4, write mode, bit mask, set/reset, rotation and alignment, MoveToMem and
// FillMem leave the planes exactly as a loop of MemWrite does.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/interrupts.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/runtime/machine_reset.h"
#include "platform/video/vga_memory.h"

namespace {

struct BlockCase {
  const char* name;
  std::uint8_t mode;
  std::uint8_t mapMask;
  std::uint8_t graphicsIndex = 8, graphicsValue = 0xFF;  // one graphics register changed
  std::uint16_t offset = 0;
  std::uint16_t count = 321;
};

enum class Write { Move, Fill, Bytes, FillBytes };

class VgaBlockWrite : public testing::TestWithParam<BlockCase> {
 protected:
  // The planes after the block went in: by MoveToMem or FillMem, or the same bytes one by one.
  static std::vector<std::uint32_t> Planes(const BlockCase& c, Write write) {
    platform::ResetMachine({});
    platform::Registers regs;
    regs.ax = c.mode;
    platform::Intr(0x10, regs);
    auto& planes = platform::VgaMemory().planes;
    for (std::uint32_t i = 0; i < planes.size(); ++i) planes[i] = i * 0x9E3779B9u;
    platform::MemRead(0xA000, 0x1234);  // latches for the modes that use them
    platform::PortOut(0x3C4, 2);
    platform::PortOut(0x3C5, c.mapMask);
    platform::PortOut(0x3CE, c.graphicsIndex);
    platform::PortOut(0x3CF, c.graphicsValue);
    const bool fill = write == Write::Fill || write == Write::FillBytes;
    std::vector<std::uint8_t> bytes(c.count);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = fill ? 0xA6 : std::uint8_t(i * 7 + 3);
    if (write == Write::Move) {
      platform::MoveToMem(0xA000, c.offset, bytes.data(), bytes.size());
    } else if (write == Write::Fill) {
      platform::FillMem(0xA000, c.offset, bytes.size(), bytes[0]);
    } else {
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        platform::MemWrite(0xA000, std::uint16_t(c.offset + i), bytes[i]);
      }
    }
    return {planes.begin(), planes.end()};
  }
};

TEST_P(VgaBlockWrite, MoveEqualsByteByByteWrites) {
  EXPECT_EQ(Planes(GetParam(), Write::Move), Planes(GetParam(), Write::Bytes));
}

TEST_P(VgaBlockWrite, FillEqualsByteByByteWrites) {
  EXPECT_EQ(Planes(GetParam(), Write::Fill), Planes(GetParam(), Write::FillBytes));
}

INSTANTIATE_TEST_SUITE_P(
    Registers, VgaBlockWrite,
    testing::Values(BlockCase{"PlanarOnePlane", 0x12, 0x04},
                    BlockCase{"PlanarTwoPlanes", 0x12, 0x09, 8, 0xFF, 77},
                    BlockCase{"PlanarAllPlanes", 0x12, 0x0F},
                    BlockCase{"PlanarNoPlane", 0x12, 0x00},
                    BlockCase{"PlanarHighMaskBits", 0x0D, 0xF2},
                    BlockCase{"PlanarBitMask", 0x12, 0x0F, 8, 0x3C},
                    BlockCase{"PlanarWriteMode2", 0x12, 0x0F, 5, 0x02},
                    BlockCase{"PlanarSetReset", 0x12, 0x0F, 1, 0x05},
                    BlockCase{"PlanarRotation", 0x12, 0x03, 3, 0x02},
                    BlockCase{"PlanarXor", 0x12, 0x0F, 3, 0x18},
                    BlockCase{"PlanarToTheSegmentEnd", 0x12, 0x01, 8, 0xFF, 0xFEBF},
                    BlockCase{"Chain4Aligned", 0x13, 0x0F, 8, 0xFF, 640},
                    BlockCase{"Chain4Unaligned", 0x13, 0x0F, 8, 0xFF, 1283, 318},
                    BlockCase{"Chain4SomePlanes", 0x13, 0x05, 8, 0xFF, 2},
                    BlockCase{"Chain4BitMask", 0x13, 0x0F, 8, 0x81, 4}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
