#pragma once
// The attribute controller: 16 palette registers (a colour number to a 6-bit value: a DAC index
// on the VGA, an rgbRGB colour on the EGA), mode control (bit 0 graphics, bit 2 line-graphics
// ninth column, bit 3 blinking instead of bright background, bit 7 palette bits 5–4 from colour
// select), overscan, colour plane enable, panning and colour select.
//
// Port 3C0h takes an index and a value in turn; reading input status 1 (3DAh) sets the flip-flop
// back to the index. The index's bit 5 (palette address source) must be set for the screen to
// show the picture; cleared, it shows the overscan colour. Port 3C1h reads the indexed register.

#include <array>
#include <cstdint>

namespace platform {

inline constexpr std::uint8_t kAttrModeControl = 0x10, kAttrOverscan = 0x11,
                              kAttrColourPlaneEnable = 0x12, kAttrPanning = 0x13,
                              kAttrColourSelect = 0x14;
inline constexpr int kAttributeRegisterCount = 0x15;

struct AttributeState {
  std::uint8_t index = 0x20;  // bits 0–4 the register, bit 5 palette address source
  bool expectsValue = false;  // the flip-flop
  std::array<std::uint8_t, kAttributeRegisterCount> registers{};
};

const AttributeState& AttributeController();
void WriteAttribute(std::uint8_t index, std::uint8_t value);
void ResetAttributeFlipFlop();            // what a read of input status 1 does
void ClaimAttributePorts(bool readable);  // 3C0h, and 3C1h when readable (VGA)
void ResetAttributeController();

inline bool AttributePaletteShown() { return AttributeController().index & 0x20; }

}  // namespace platform
