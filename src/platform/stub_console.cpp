// Placeholder until the console and graphics library land; deleted by them.
#include "platform/crt.h"
#include "platform/devices.h"
namespace platform {
void ResetConsole() {}
void ResetGraph() {}
void PrintConsoleTranscript() {}
}  // namespace platform
