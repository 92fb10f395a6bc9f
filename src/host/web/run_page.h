#pragma once
// The web page's front end: waits for the page to choose a disk, runs the program on it through
// RunProgram with the page's host link (the real clock, or the virtual clock of a TestHost in
// test mode), and starts over with the next disk chosen.

#include <functional>

#include "host/common/run_program.h"
#include "host/web/page_state.h"
#include "host/web/test_host.h"

namespace host::web {

// Mounts the chosen disk and gives the program to run on it.
using ProgramOnDisk = std::function<Program(ChosenDisk disk)>;

[[noreturn]] void RunPage(const ProgramOnDisk& programOn);

// The test mode's host of the run in progress; nullptr outside test mode or between runs.
TestHost* CurrentTestHost();

}  // namespace host::web
