#pragma once
// The exit statuses of every command and front end, in one table: the numbers the code returns
// and the words --help and the manual page print for them. A run of the program returns the
// program's own exit code untouched; the statuses below are the host's own.

#include <string_view>

namespace host {

enum class ExitStatus : int {
  Success = 0,
  // check: problems found; demo-disk, export, convert, convert-text: the target is in the way or
  // the input is refused.
  CommandFailed = 1,
  // A refusal before the program runs: bad command line, script or config file, no display, a
  // screenshot folder inside the disk, a disk that does not exist or cannot be mounted.
  Refused = 2,
  // The host ran out of memory or met an internal fault it could not recover from.
  InternalFault = 70,
  // A screenshot or the WAV could not be written in a run whose program ended with 0.
  OutputFailed = 74,
  // A headless run reached its time limit.
  TimeLimit = 124,
};

// The line on standard error for InternalFault when the host's memory ran out.
inline constexpr const char* kOutOfMemoryLine = "diskmag: the host ran out of memory\n";

// The number a process returns for `status`.
constexpr int Code(ExitStatus status) { return static_cast<int>(status); }

// What the status column of the table says for a run that ended in the program's own code.
inline constexpr std::string_view kProgramExitCodeName = "the program's exit code";
inline constexpr std::string_view kProgramExitCodeWhen =
    "the program ran and stopped: 0, 1, 255 after Ctrl+Break, or the run-time error number";

struct ExitStatusRow {
  ExitStatus status;
  std::string_view when;
};

// The host's statuses as --help and the manual page describe them.
inline constexpr ExitStatusRow kExitStatusTable[] = {
    {ExitStatus::CommandFailed,
     "check: problems found; demo-disk, export, convert, convert-text: the target is in the way "
     "or the input is refused"},
    {ExitStatus::Refused,
     "a refusal before the program runs: a bad command line, script or config file, no display "
     "to open a window on, a screenshot folder inside the disk, a disk that does not exist, an "
     "archive or disk image that cannot be mounted (damaged, encrypted, several disks in it)"},
    {ExitStatus::InternalFault,
     "the host ran out of memory or met an internal fault it could not recover from"},
    {ExitStatus::OutputFailed,
     "a screenshot or the WAV could not be written, in a run whose program ended with 0"},
    {ExitStatus::TimeLimit, "a headless run reached its time limit"},
};

}  // namespace host
