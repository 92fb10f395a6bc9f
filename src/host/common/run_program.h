#pragma once
// The one run of the program that every front end goes through: reset the machine for the
// configuration, reset the program's own state, install the front end's host link, run the
// program until it stops, and fold its exit code with the front end's outputs into the run's
// exit status. A front end is an adapter: a FrontEndLink (presenting, input, clock, sound) and
// the few lines that make it and call RunProgram.

#include <functional>
#include <string_view>
#include <utility>

#include "platform/pc/host_link.h"
#include "platform/pc/machine.h"

namespace host {

// The program to run: its entry, and the reset of its own state records to their start (the
// machine's reset does not reach them). The reset may be empty for code that keeps no state.
struct Program {
  template <typename Main>
  Program(Main main, std::function<void()> reset = {})  // NOLINT: a plain entry is a Program
      : main(std::move(main)), reset(std::move(reset)) {}

  std::function<void()> main;
  std::function<void()> reset;
};

// A front end's host link with what the run asks of every front end besides the machine's
// calls. The program's output and the run-time's diagnostics go to the process's standard
// output and standard error, and are kept for the user (user_messages.h), unless a front end
// shows them elsewhere.
class FrontEndLink : public platform::HostLink {
 public:
  // After the machine's reset, right before the link is installed (the window's clock starts).
  virtual void Start() {}
  // After the program stopped at `machineNow`: finishes the front end's outputs; false (with a
  // message on standard error) when a screenshot or recording could not be written.
  virtual bool Finish(platform::Ticks machineNow) {
    (void)machineNow;
    return true;
  }

  void ProgramOutput(std::string_view utf8) override;
  void Diagnostic(std::string_view line) override;
};

// Runs `program` on a machine reset for `config` with `frontEnd` installed, and returns the
// run's exit status: the program's exit code (a program that returns stops as Halt(0) does),
// ExitStatus::OutputFailed for a 0 whose outputs failed, or ExitStatus::InternalFault when a C++
// exception other than the program stop escaped it (with a message on standard error).
int RunProgram(const platform::MachineConfig& config, FrontEndLink& frontEnd,
               const Program& program);

}  // namespace host
