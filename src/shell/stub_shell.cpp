// Placeholder until the menu shell lands; deleted by it.
#include "shell/shell.h"
#include "platform/runtime.h"
namespace shell {
void RunShell() { platform::Halt(0); }
}  // namespace shell
