// Placeholder until the mouse and sound card land; deleted by them.
#include "platform/devices.h"
namespace platform {
void ResetMouse(bool) {}
void ResetSoundBlaster(bool, std::uint16_t) {}
}  // namespace platform
