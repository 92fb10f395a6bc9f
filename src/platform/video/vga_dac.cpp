#include "platform/video/vga_dac.h"

#include "platform/pc/ports.h"

namespace platform {
namespace {

DacState dac;

std::uint8_t ReadComponent() {
  const DacColour& colour = dac.colours[dac.readIndex];
  const std::uint8_t value = dac.readComponent == 0   ? colour.red
                             : dac.readComponent == 1 ? colour.green
                                                      : colour.blue;
  if (++dac.readComponent == 3) {
    dac.readComponent = 0;
    ++dac.readIndex;
  }
  return value;
}

void WriteComponent(std::uint8_t value) {
  dac.pending[dac.writeComponent] = value & 0x3F;
  if (++dac.writeComponent == 3) {
    dac.writeComponent = 0;
    dac.colours[dac.writeIndex++] = {dac.pending[0], dac.pending[1], dac.pending[2]};
  }
}

std::uint8_t ReadPort(std::uint16_t port) {
  switch (port) {
    case 0x3C6:
      return dac.pelMask;
    case 0x3C7:
      return dac.reading ? 0x03 : 0x00;
    case 0x3C8:
      return dac.writeIndex;
    default:
      return ReadComponent();
  }
}

void WritePort(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case 0x3C6:
      dac.pelMask = value;
      break;
    case 0x3C7:
      dac.readIndex = value;
      dac.readComponent = 0;
      dac.reading = true;
      break;
    case 0x3C8:
      dac.writeIndex = value;
      dac.writeComponent = 0;
      dac.reading = false;
      break;
    default:
      WriteComponent(value);
      break;
  }
}

// One of the 24 hues of a ramp between the levels `low` (the hue's absent components) and `high`.
// The hues go round the colour wheel from blue through magenta, red, yellow, green and cyan.
DacColour RampHue(int hue, const std::array<std::uint8_t, 5>& levels) {
  const int step = hue % 4;  // four steps within each sixth of the wheel
  const std::uint8_t top = levels[4], bottom = levels[0];
  const std::uint8_t rising = levels[step], falling = levels[4 - step];
  switch (hue / 4) {
    case 0:
      return {rising, bottom, top};  // blue → magenta
    case 1:
      return {top, bottom, falling};  // magenta → red
    case 2:
      return {top, rising, bottom};  // red → yellow
    case 3:
      return {falling, top, bottom};  // yellow → green
    case 4:
      return {bottom, top, rising};  // green → cyan
    default:
      return {bottom, falling, top};  // cyan → blue
  }
}

}  // namespace

const DacState& Dac() { return dac; }

void SetDacColour(std::uint8_t index, DacColour colour) {
  dac.colours[index] = {std::uint8_t(colour.red & 0x3F), std::uint8_t(colour.green & 0x3F),
                        std::uint8_t(colour.blue & 0x3F)};
}

void LoadDac(const DacTable& table) { dac.colours = table; }

void SetPelMask(std::uint8_t mask) { dac.pelMask = mask; }

void ClaimDacPorts() {
  dac = {};
  ClaimPorts(0x3C6, 0x3C9, {ReadPort, WritePort});
}

DacTable RgbrgbDacTable() {
  DacTable table;
  for (int i = 0; i < 256; ++i) table[i] = RgbrgbColour(std::uint8_t(i & 0x3F));
  return table;
}

DacTable StandardDacTable() {
  static constexpr std::array<std::uint8_t, 16> kCgaOrder = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
                                                             0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B,
                                                             0x3C, 0x3D, 0x3E, 0x3F};
  static constexpr std::array<std::uint8_t, 16> kGreys = {0,  5,  8,  11, 14, 17, 20, 24,
                                                          28, 32, 36, 40, 45, 50, 56, 63};
  // Levels of the ramps: for each intensity, high, medium and low saturation.
  static constexpr std::array<std::array<std::uint8_t, 5>, 9> kRampLevels = {{
      {0, 16, 31, 47, 63},
      {31, 39, 47, 55, 63},
      {45, 49, 54, 58, 63},
      {0, 7, 14, 21, 28},
      {14, 17, 21, 24, 28},
      {20, 22, 24, 26, 28},
      {0, 4, 8, 12, 16},
      {8, 10, 12, 14, 16},
      {11, 12, 13, 15, 16},
  }};
  DacTable table{};
  for (int i = 0; i < 16; ++i) table[i] = RgbrgbColour(kCgaOrder[i]);
  for (int i = 0; i < 16; ++i) table[16 + i] = {kGreys[i], kGreys[i], kGreys[i]};
  for (int ramp = 0; ramp < 9; ++ramp) {
    for (int hue = 0; hue < 24; ++hue)
      table[32 + 24 * ramp + hue] = RampHue(hue, kRampLevels[ramp]);
  }
  return table;  // 248–255 stay black
}

}  // namespace platform
