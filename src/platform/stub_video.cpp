// Placeholder until the display adapter lands; deleted by it.
#include "platform/bios_fonts.h"
#include "platform/devices.h"
namespace platform {
void ResetVideo(Adapter) {}
const std::array<std::uint8_t, 256 * 16> BiosFont8x16{};
const std::array<std::uint8_t, 256 * 8> BiosFont8x8{};
}  // namespace platform
