#pragma once
// Helpers for the tests of the graphics library and the console: machine resets, reading the
// adapter's registers back through its ports, and reading pixels and text cells straight from
// video memory (independently of the library under test).

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/runtime/graph.h"
#include "platform/runtime/machine_reset.h"

namespace screen_test {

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
class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ResetMachine(platform::MachineConfig{});
    std::int16_t driver = platform::kVgaDriver, mode = platform::kVgaHi;
    platform::InitGraph(driver, mode, "");
    ASSERT_EQ(platform::GraphResult(), platform::kGrOk);
  }
};

}  // namespace screen_test
