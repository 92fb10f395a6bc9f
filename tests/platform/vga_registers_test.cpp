// The VGA at register level: planar writes through the map mask and the graphics controller's
// write modes, reads through read map select and colour compare, chain-4, the DAC's index rules
// and the attribute controller's flip-flop.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "support/machine_probes.h"

namespace {

using namespace support;
using platform::MemRead;
using platform::MemWrite;
using platform::PortIn;
using platform::PortOut;

using PlaneBytes = std::array<std::uint8_t, 4>;

class VgaPlanarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Boot();
    SetMode(0x12);
  }

  static void SetMapMask(std::uint8_t planes) { WriteIndexed(kSequencer, 0x02, planes); }
  static void SetGraphics(std::uint8_t index, std::uint8_t value) {
    WriteIndexed(kGraphics, index, value);
  }

  // Puts each plane's byte at `offset` through the map mask in the plain write state.
  static void StorePlanes(std::uint16_t offset, PlaneBytes bytes) {
    for (int p = 0; p < 4; ++p) {
      SetMapMask(std::uint8_t(1 << p));
      MemWrite(0xA000, offset, bytes[p]);
    }
    SetMapMask(0x0F);
  }

  // Reads each plane's byte at `offset` through read map select (read mode 0).
  static PlaneBytes LoadPlanes(std::uint16_t offset) {
    const std::uint8_t mode = ReadIndexed(kGraphics, 0x05);
    SetGraphics(0x05, mode & ~0x08);
    PlaneBytes bytes;
    for (int p = 0; p < 4; ++p) {
      SetGraphics(0x04, std::uint8_t(p));
      bytes[p] = MemRead(0xA000, offset);
    }
    SetGraphics(0x04, 0);
    SetGraphics(0x05, mode);
    return bytes;
  }
};

class MapMaskTest : public VgaPlanarTest, public ::testing::WithParamInterface<std::uint8_t> {};

TEST_P(MapMaskTest, WriteReachesOnlyTheEnabledPlanes) {
  const std::uint8_t mask = GetParam();
  StorePlanes(100, {0x11, 0x22, 0x33, 0x44});
  SetMapMask(mask);
  MemWrite(0xA000, 100, 0xA5);
  const PlaneBytes before = {0x11, 0x22, 0x33, 0x44};
  const PlaneBytes after = LoadPlanes(100);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(after[p], (mask & (1 << p)) ? 0xA5 : before[p]) << "plane " << p;
  }
}

INSTANTIATE_TEST_SUITE_P(Masks, MapMaskTest,
                         ::testing::Values(0x00, 0x01, 0x02, 0x04, 0x08, 0x05, 0x0E, 0x0F));

TEST_F(VgaPlanarTest, ReadMapSelectReadsEachPlane) {
  StorePlanes(0x1234, {0x01, 0x80, 0x7E, 0xC3});
  EXPECT_EQ(LoadPlanes(0x1234), (PlaneBytes{0x01, 0x80, 0x7E, 0xC3}));
  EXPECT_EQ(LoadPlanes(0x1235), (PlaneBytes{0, 0, 0, 0}));
}

// One write in write mode 0 against known latches.
struct WriteModeZeroCase {
  const char* name;
  std::uint8_t setReset, enableSetReset, dataRotate, bitMask, cpuByte;
  PlaneBytes expected;  // with the latches 0F, F0, 55, AA
};

class WriteModeZeroTest : public VgaPlanarTest,
                          public ::testing::WithParamInterface<WriteModeZeroCase> {};

TEST_P(WriteModeZeroTest, CombinesProcessorByteSetResetAndLatches) {
  const WriteModeZeroCase& c = GetParam();
  StorePlanes(7, {0x0F, 0xF0, 0x55, 0xAA});
  SetGraphics(0x00, c.setReset);
  SetGraphics(0x01, c.enableSetReset);
  SetGraphics(0x03, c.dataRotate);
  SetGraphics(0x08, c.bitMask);
  MemRead(0xA000, 7);  // loads the latches
  MemWrite(0xA000, 7, c.cpuByte);
  SetGraphics(0x01, 0);
  SetGraphics(0x03, 0);
  SetGraphics(0x08, 0xFF);
  EXPECT_EQ(LoadPlanes(7), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteModeZeroTest,
    ::testing::Values(
        WriteModeZeroCase{"Copy", 0, 0, 0x00, 0xFF, 0x3C, {0x3C, 0x3C, 0x3C, 0x3C}},
        WriteModeZeroCase{"And", 0, 0, 0x08, 0xFF, 0x3C, {0x0C, 0x30, 0x14, 0x28}},
        WriteModeZeroCase{"Or", 0, 0, 0x10, 0xFF, 0x3C, {0x3F, 0xFC, 0x7D, 0xBE}},
        WriteModeZeroCase{"Xor", 0, 0, 0x18, 0xFF, 0xFF, {0xF0, 0x0F, 0xAA, 0x55}},
        WriteModeZeroCase{"Rotate", 0, 0, 0x04, 0xFF, 0x12, {0x21, 0x21, 0x21, 0x21}},
        WriteModeZeroCase{
            "BitMaskKeepsLatchBits", 0, 0, 0x00, 0x0F, 0x00, {0x00, 0xF0, 0x50, 0xA0}},
        WriteModeZeroCase{
            "SetResetWhereEnabled", 0x05, 0x07, 0x00, 0xFF, 0x3C, {0xFF, 0x00, 0xFF, 0x3C}},
        WriteModeZeroCase{
            "SetResetXorUnderBitMask", 0x0F, 0x0F, 0x18, 0x81, 0x00, {0x8E, 0x71, 0xD4, 0x2B}}),
    [](const auto& info) { return info.param.name; });

TEST_F(VgaPlanarTest, WriteModeOneCopiesTheLatches) {
  StorePlanes(10, {0x12, 0x34, 0x56, 0x78});
  SetGraphics(0x05, 0x01);
  MemRead(0xA000, 10);
  MemWrite(0xA000, 2000, 0x00);
  SetGraphics(0x05, 0x00);
  EXPECT_EQ(LoadPlanes(2000), (PlaneBytes{0x12, 0x34, 0x56, 0x78}));
}

TEST_F(VgaPlanarTest, WriteModeTwoPaintsAColourUnderTheBitMask) {
  const PlaneBytes old = {0xF0, 0x0F, 0xFF, 0x00};
  StorePlanes(0, old);
  SetGraphics(0x05, 0x02);
  SetGraphics(0x08, 0x3C);
  MemRead(0xA000, 0);
  MemWrite(0xA000, 0, 0x05);  // colour 5: planes 0 and 2
  SetGraphics(0x05, 0x00);
  SetGraphics(0x08, 0xFF);
  const PlaneBytes after = LoadPlanes(0);
  for (int p = 0; p < 4; ++p) {
    const std::uint8_t colourBits = (0x05 >> p) & 1 ? 0x3C : 0x00;
    EXPECT_EQ(after[p], colourBits | (old[p] & ~0x3C)) << "plane " << p;
  }
}

TEST_F(VgaPlanarTest, WriteModeThreeMasksSetResetWithTheProcessorByte) {
  StorePlanes(3, {0xFF, 0xFF, 0x00, 0x00});
  SetGraphics(0x05, 0x03);
  SetGraphics(0x00, 0x0C);
  MemRead(0xA000, 3);
  MemWrite(0xA000, 3, 0xF0);
  SetGraphics(0x05, 0x00);
  SetGraphics(0x00, 0x00);
  EXPECT_EQ(LoadPlanes(3), (PlaneBytes{0x0F, 0x0F, 0xF0, 0xF0}));
}

TEST_F(VgaPlanarTest, ReadModeOneComparesColoursInTheCaredPlanes) {
  // Pixels 0–7 of byte 50 get colours 0–7.
  PlaneBytes bytes{};
  for (int x = 0; x < 8; ++x) {
    for (int p = 0; p < 4; ++p) {
      if (x & (1 << p)) bytes[p] |= std::uint8_t(0x80 >> x);
    }
  }
  StorePlanes(50, bytes);
  SetGraphics(0x05, 0x08);
  SetGraphics(0x02, 0x03);
  SetGraphics(0x07, 0x0F);
  EXPECT_EQ(MemRead(0xA000, 50), 0x80 >> 3);
  SetGraphics(0x07, 0x01);  // only plane 0 counts: the odd colours
  EXPECT_EQ(MemRead(0xA000, 50), 0x55);
}

TEST(VgaLinearTest, Mode13hChainsThePlanes) {
  Boot();
  SetMode(0x13);
  for (std::uint16_t offset : {0, 1, 2, 3, 4, 321, 63999}) {
    MemWrite(0xA000, offset, std::uint8_t(offset * 7 + 1));
  }
  for (std::uint16_t offset : {0, 1, 2, 3, 4, 321, 63999}) {
    EXPECT_EQ(MemRead(0xA000, offset), std::uint8_t(offset * 7 + 1)) << offset;
  }
  // Unchained, pixel o is found in plane o mod 4 at the address o − o mod 4.
  WriteIndexed(kSequencer, 0x04, 0x06);
  for (std::uint16_t offset : {1, 2, 321, 63999}) {
    WriteIndexed(kGraphics, 0x04, std::uint8_t(offset % 4));
    EXPECT_EQ(MemRead(0xA000, std::uint16_t(offset - offset % 4)), std::uint8_t(offset * 7 + 1));
  }
}

class DacTest : public ::testing::Test {
 protected:
  void SetUp() override { Boot(); }
};

TEST_F(DacTest, WriteAndReadIndexesMoveOnAfterEveryThirdAccess) {
  PortOut(0x3C8, 10);
  for (std::uint8_t v : {1, 2, 3, 4, 5, 0x7F}) PortOut(0x3C9, v);
  EXPECT_EQ(PortIn(0x3C8), 12);
  PortOut(0x3C7, 10);
  EXPECT_EQ(PortIn(0x3C7), 0x03);
  std::array<std::uint8_t, 6> read{};
  for (auto& v : read) v = PortIn(0x3C9);
  EXPECT_EQ(read, (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 0x3F}));
  const std::uint8_t nextRed = PortIn(0x3C9);  // the read index went on to entry 12
  EXPECT_EQ(nextRed, Bios(0x1015, 12).dh());
}

TEST_F(DacTest, AnEntryChangesWhenItsBlueArrivesAndANewIndexStartsAfresh) {
  PortOut(0x3C8, 1);
  PortOut(0x3C9, 63);
  PortOut(0x3C9, 63);
  platform::Registers before = Bios(0x1015, 1);
  EXPECT_EQ(before.dh(), 0);  // entry 1 of the 16-colour defaults: (0, 0, 42)
  EXPECT_EQ(before.cl(), 42);
  PortOut(0x3C8, 2);  // restarts with red
  for (std::uint8_t v : {7, 8, 9}) PortOut(0x3C9, v);
  platform::Registers entry2 = Bios(0x1015, 2);
  EXPECT_EQ(entry2.dh(), 7);
  EXPECT_EQ(entry2.ch(), 8);
  EXPECT_EQ(entry2.cl(), 9);
  EXPECT_EQ(PortIn(0x3C7), 0x00);
}

TEST_F(DacTest, PelMaskReadsBack) {
  EXPECT_EQ(PortIn(0x3C6), 0xFF);
  PortOut(0x3C6, 0x0F);
  EXPECT_EQ(PortIn(0x3C6), 0x0F);
}

TEST(VgaRegistersTest, IndexedRegistersReadBack) {
  Boot();
  WriteIndexed(kSequencer, 0x02, 0x05);
  EXPECT_EQ(PortIn(kSequencer), 0x02);
  EXPECT_EQ(ReadIndexed(kSequencer, 0x02), 0x05);
  WriteIndexed(kGraphics, 0x08, 0x81);
  EXPECT_EQ(ReadIndexed(kGraphics, 0x08), 0x81);
  WriteIndexed(kCrtc, 0x0A, 0x20);
  EXPECT_EQ(ReadIndexed(kCrtc, 0x0A), 0x20);
}

TEST(VgaRegistersTest, AttributeControllerTakesIndexAndValueInTurn) {
  Boot();
  PortIn(0x3DA);  // the flip-flop to the index
  PortOut(0x3C0, 0x01);
  PortOut(0x3C0, 0x2A);
  PortOut(0x3C0, 0x02);  // index again: the flip-flop toggled
  PortOut(0x3C0, 0x15);
  PortOut(0x3C0, 0x20);
  EXPECT_EQ(Bios(0x1007, 0x0001).bh(), 0x2A);
  EXPECT_EQ(Bios(0x1007, 0x0002).bh(), 0x15);
  PortIn(0x3DA);
  PortOut(0x3C0, 0x21);
  EXPECT_EQ(PortIn(0x3C1), 0x2A);
  EXPECT_EQ(PortIn(0x3C0), 0x21);
}

}  // namespace
