#pragma once
// Runs commands of this program side by side in child processes, at most `jobs` at a time, each
// with its standard output and error kept apart for its report. Progress goes to standard
// output: a bar with the disks done and the time left on a terminal, one line per finished job
// otherwise. A job that fails never stops the others.

#include <string>
#include <vector>

namespace app {

struct ChildJob {
  std::string name;                    // for the progress lines
  std::vector<std::string> arguments;  // after the program's own name
};

struct ChildOutcome {
  int status = -1;     // exit status; -1 when the child died of a signal or could not start
  std::string output;  // what it wrote to standard output and error
};

// The outcomes in the jobs' order.
std::vector<ChildOutcome> RunChildJobs(const std::vector<ChildJob>& jobs, unsigned parallel);

// The number of cores this process may use.
unsigned AvailableCores();

}  // namespace app
