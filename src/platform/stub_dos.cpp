// Placeholder until the DOS and run-time part lands; deleted by it.
#include "platform/devices.h"
namespace platform {
void ResetRuntime() {}
void ResetHeap(std::uint32_t) {}
void ResetFiles() {}
}  // namespace platform
