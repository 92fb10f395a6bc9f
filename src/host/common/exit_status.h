#pragma once
// The process's exit statuses beside the program's own exit code, one table for every command.

namespace host {

// A refusal before the program runs: a bad command line or script, no display, a disk that
// cannot be mounted or does not exist.
inline constexpr int kRefusedExitStatus = 2;
// The host ran out of memory or met an internal fault it could not recover from.
inline constexpr int kHostFaultExitStatus = 70;

}  // namespace host
