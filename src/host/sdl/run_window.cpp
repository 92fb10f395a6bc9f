// The window front end: the machine on the real clock, shown and fed by a WindowHost.

#include <clocale>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "host/common/exit_status.h"
#include "host/front_end.h"
#include "host/sdl/window_host.h"
#include "platform/runtime/machine_reset.h"
#include "platform/runtime/runtime.h"

namespace host {

int RunWindow(const RunOptions& options, const std::function<void()>& program) {
  platform::MachineConfig config = options.machine;
  config.clock = platform::ClockMode::Real;
  // The user's character set, through which X11 passes the UTF-8 window title.
  std::setlocale(LC_CTYPE, "");
  std::unique_ptr<sdl::WindowHost> window;
  try {
    window = std::make_unique<sdl::WindowHost>(options);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "diskmag: %s\n", error.what());
    return Code(ExitStatus::Refused);
  }
  platform::ResetMachine(config);
  window->StartClock();
  platform::SetHostLink(window.get());
  int exitCode = 0;
  try {
    program();
  } catch (const platform::ProgramStop& stop) {
    exitCode = stop.exitCode;
  }
  const bool written = window->Finish(platform::Now());
  platform::SetHostLink(nullptr);
  return exitCode == 0 && !written ? Code(ExitStatus::OutputFailed) : exitCode;
}

}  // namespace host

// The window module's entry, looked up by the binary with dlsym.
extern "C" int diskmag_run_window(const host::RunOptions& options,
                                  const std::function<void()>& program) {
  return host::RunWindow(options, program);
}
