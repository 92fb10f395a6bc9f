#pragma once
// The VGA's DAC: 256 colour registers of 6-bit red, green and blue. Port 3C8h sets the write
// index, 3C7h the read index; port 3C9h then takes or gives red, green and blue in turn, the
// index moving on after each third access; an entry written takes effect when its blue arrives.
// Port 3C6h is the pel mask ANDed with every colour index; reading 3C7h tells whether the last
// index set was for reading (3) or writing (0).

#include <array>
#include <cstdint>

namespace platform {

struct DacColour {
  std::uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const DacColour&, const DacColour&) = default;
};

using DacTable = std::array<DacColour, 256>;

struct DacState {
  DacTable colours{};
  std::uint8_t writeIndex = 0, writeComponent = 0;
  std::array<std::uint8_t, 3> pending{};
  std::uint8_t readIndex = 0, readComponent = 0;
  bool reading = false;
  std::uint8_t pelMask = 0xFF;
};

const DacState& Dac();
void SetDacColour(std::uint8_t index, DacColour colour);  // 6-bit components, higher bits cut
void LoadDac(const DacTable& table);
void SetPelMask(std::uint8_t mask);
void ClaimDacPorts();

// The 64 colours of the rgbRGB palette value v, repeated over all 256 entries (16-colour modes).
DacTable RgbrgbDacTable();
// The 256-colour defaults: the 16 standard colours, 16 greys, then nine ramps of 24 hues (three
// intensities by three saturations), then black.
DacTable StandardDacTable();

// The colour of a 6-bit rgbRGB value (bits 5–3 the low-intensity red, green, blue; bits 2–0 the
// high-intensity ones), as 6-bit components 0, 21, 42 or 63.
constexpr DacColour RgbrgbColour(std::uint8_t v) {
  auto level = [v](int high, int low) {
    return std::uint8_t(((v >> high) & 1) * 42 + ((v >> low) & 1) * 21);
  };
  return {level(2, 5), level(1, 4), level(0, 3)};
}

}  // namespace platform
