#pragma once
// The programs that the binary and the web page run, each with the program's reset: the shell on
// the mounted disk, or one viewer on one of its files.

#include <cstdint>

#include "host/common/run_program.h"
#include "platform/pc/machine.h"
#include "platform/runtime/short_string.h"
#include "shell/menu_screen.h"

namespace app {

host::Program ShellProgram();
// The shell started at `start` (the highlight bar there, the entry launched with `launch`).
host::Program ShellProgramAt(shell::ShellStart start);
host::Program ViewerProgram(std::uint8_t action, const platform::String255& fileName);

// The machine's reset for `config` and then the program's, as every run starts: for the commands
// that call parts of the program directly (check, export).
void ResetMachineAndProgram(const platform::MachineConfig& config);

}  // namespace app
