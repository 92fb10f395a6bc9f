#include "app/programs.h"

#include "platform/runtime/machine_reset.h"
#include "shell/launch.h"
#include "shell/menu_screen.h"

namespace app {

host::Program ShellProgram() { return {shell::RunShell, shell::ResetProgram}; }

host::Program ShellProgramAt(shell::ShellStart start) {
  return {[start] { shell::RunShellAt(start); }, shell::ResetProgram};
}

host::Program ViewerProgram(std::uint8_t action, const platform::String255& fileName) {
  return {[action, fileName] { shell::ViewSingleFile(action, fileName); }, shell::ResetProgram};
}

void ResetMachineAndProgram(const platform::MachineConfig& config) {
  platform::ResetMachine(config);
  shell::ResetProgram();
}

}  // namespace app
