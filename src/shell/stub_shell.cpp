// Placeholder until the menu shell lands; deleted by it.
#include "platform/runtime.h"
#include "shell/shell.h"
#include "shell/single_view.h"
namespace shell {
void RunShell() { platform::Halt(0); }
void ViewSingleFile(std::uint8_t, const platform::String255&) { platform::Halt(0); }
}  // namespace shell
