#pragma once
// Helpers of the display adapter tests: a machine with a chosen adapter, INT 10h calls, indexed
// registers through their ports, and the expected colours worked out independently of the
// adapter's code.

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/pc/interrupts.h"
#include "platform/pc/machine.h"
#include "platform/pc/ports.h"
#include "platform/runtime/machine_reset.h"
#include "platform/video/video.h"

namespace video_test {

inline void Boot(platform::Adapter adapter = platform::Adapter::Vga) {
  platform::MachineConfig config;
  config.adapter = adapter;
  platform::ResetMachine(config);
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

}  // namespace video_test
