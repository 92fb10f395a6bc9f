#pragma once
// Probes of the emulated PC that tests read results through, independently of the code under
// test: the adapter's indexed registers through their ports, INT 10h calls, the planar screen
// plane by plane, text cells straight from text memory, rendered frames, and the colours the
// adapter should show worked out on their own.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/interrupts.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/runtime/graph.h"
#include "platform/video/video.h"
#include "support/test_machine.h"

namespace support {

// A freshly reset machine with `adapter`.
inline void Boot(platform::Adapter adapter = platform::Adapter::Vga) {
  platform::MachineConfig config;
  config.adapter = adapter;
  ResetTestMachine(config);
}

inline platform::Registers Bios(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                                std::uint16_t dx = 0, void* pointer = nullptr) {
  platform::Registers regs;
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  regs.pointer = pointer;
  platform::Intr(0x10, regs);
  return regs;
}

inline void SetMode(std::uint8_t mode) { Bios(mode); }

inline void WriteIndexed(std::uint16_t port, std::uint8_t index, std::uint8_t value) {
  platform::PortOut(port, index);
  platform::PortOut(port + 1, value);
}

inline std::uint8_t ReadIndexed(std::uint16_t port, std::uint8_t index) {
  platform::PortOut(port, index);
  return platform::PortIn(port + 1);
}

inline constexpr std::uint16_t kSequencer = 0x3C4, kGraphics = 0x3CE, kCrtc = 0x3D4;

// One frame of the beam in machine ticks (525 lines at 31,469 lines a second).
inline constexpr double kFrameTicks = 525.0 * platform::kPitHz / 31'469.0;

// The colour an EGA-style rgbRGB value shows: each component from its two bits, the high one
// worth 170 and the low one 85.
inline std::uint32_t RgbrgbToRgb(std::uint8_t v) {
  auto level = [v](int high, int low) { return 170u * ((v >> high) & 1) + 85u * ((v >> low) & 1); };
  return level(2, 5) << 16 | level(1, 4) << 8 | level(0, 3);
}

// The default 16-colour palette registers (colour 6 brown, 8–15 the bright colours).
inline constexpr std::uint8_t kDefaultPalette[16] = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

inline std::uint32_t DefaultColour(int colour) { return RgbrgbToRgb(kDefaultPalette[colour]); }

inline std::uint32_t Pixel(const platform::Frame& frame, int x, int y) {
  return frame.pixels[std::size_t(y) * frame.width + x];
}

inline platform::Frame Render() {
  platform::Frame frame;
  platform::RenderFrame(frame);
  return frame;
}

inline std::uint8_t ReadGraphicsRegister(std::uint8_t index) {
  platform::PortOut(0x3CE, index);
  return platform::PortIn(0x3CF);
}

inline void WriteGraphicsRegister(std::uint8_t index, std::uint8_t value) {
  platform::PortOut(0x3CE, index);
  platform::PortOut(0x3CF, value);
}

inline std::uint8_t ReadMapMask() {
  platform::PortOut(0x3C4, 0x02);
  return platform::PortIn(0x3C5);
}

inline void WriteMapMask(std::uint8_t planes) {
  platform::PortOut(0x3C4, 0x02);
  platform::PortOut(0x3C5, planes);
}

// The 16-colour planar screen (640×480), read plane by plane through read map select.
struct PlanarScreen {
  std::vector<std::uint8_t> planes[4];

  std::uint8_t Pixel(int x, int y) const {
    const std::size_t offset = std::size_t(y) * 80 + std::size_t(x) / 8;
    const int bit = 7 - x % 8;
    std::uint8_t colour = 0;
    for (int p = 0; p < 4; ++p) colour |= std::uint8_t(((planes[p][offset] >> bit) & 1) << p);
    return colour;
  }
  bool operator==(const PlanarScreen&) const = default;
};

inline PlanarScreen ReadPlanarScreen() {
  PlanarScreen screen;
  for (std::uint8_t p = 0; p < 4; ++p) {
    WriteGraphicsRegister(0x04, p);
    screen.planes[p].resize(80 * 480);
    platform::MoveFromMem(0xA000, 0, screen.planes[p].data(), screen.planes[p].size());
  }
  WriteGraphicsRegister(0x04, 0);
  return screen;
}

// Opens 640×480 16-colour graphics on a freshly reset VGA machine.
class GraphicsTest : public TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    std::int16_t driver = platform::kVgaDriver, mode = platform::kVgaHi;
    platform::InitGraph(driver, mode, "");
    ASSERT_EQ(platform::GraphResult(), platform::kGrOk);
  }
};

// Text memory of 80×25 colour text.
inline std::uint8_t CharAt(int column, int row) {
  return platform::MemRead(0xB800, std::uint16_t(((row - 1) * 80 + column - 1) * 2));
}
inline std::uint8_t AttrAt(int column, int row) {
  return platform::MemRead(0xB800, std::uint16_t(((row - 1) * 80 + column - 1) * 2 + 1));
}
inline std::string RowText(int row, int fromColumn = 1, int count = 80) {
  std::string text;
  for (int c = fromColumn; c < fromColumn + count; ++c) text += char(CharAt(c, row));
  return text;
}

}  // namespace support
