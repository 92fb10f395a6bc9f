// Placeholder until the display part lands; deleted by it.
#include "platform/devices.h"
namespace platform {
void ResetVideo(Adapter) {}
void ResetConsole() {}
void ResetGraph() {}
}  // namespace platform
