/*
 * Runs one program between the machine's reset and the front end's finish, and turns each outcome
 * it catches into an exit code. RunToStop ends a normal return and an early stop through the same
 * catch. The host link stays installed while Finish runs and is removed by a scope guard on
 * leaving, even by an exception.
 */
#include "host/common/run_program.h"

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "host/common/exit_status.h"
#include "host/common/user_messages.h"
#include "platform/runtime/machine_reset.h"
#include "platform/runtime/runtime.h"

namespace host {
namespace {

// Runs the program until it stops; its exit code.
int RunToStop(const Program& program) {
  try {
    program.main();
    platform::Halt(Code(ExitStatus::Success));
  } catch (const platform::ProgramStop& stop) {
    return stop.exitCode;
  } catch (const std::bad_alloc&) {
    std::fputs(host::kOutOfMemoryLine, stderr);
    return Code(ExitStatus::InternalFault);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "diskmag: internal fault: %s\n", error.what());
    return Code(ExitStatus::InternalFault);
  }
}

}  // namespace

void FrontEndLink::ProgramOutput(std::string_view utf8) {
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fflush(stdout);
  KeepForUser(utf8);
}

void FrontEndLink::Diagnostic(std::string_view line) {
  // The precision bounds the print, since a string_view need not end in a NUL.
  std::fprintf(stderr, "%.*s\n", int(line.size()), line.data());
  KeepForUser(std::string(line) + "\n");
}

int RunProgram(const platform::MachineConfig& config, FrontEndLink& frontEnd,
               const Program& program) {
  platform::ResetMachine(config);
  if (program.reset) program.reset();
  frontEnd.Start();
  platform::SetHostLink(&frontEnd);
  struct Unlink {
    ~Unlink() { platform::SetHostLink(nullptr); }
  } unlink;
  const int exitCode = RunToStop(program);
  const bool written = frontEnd.Finish(platform::Now());
  // A program's own failure wins: 3 stays 3, and only 0 becomes OutputFailed.
  return exitCode == 0 && !written ? Code(ExitStatus::OutputFailed) : exitCode;
}

}  // namespace host
