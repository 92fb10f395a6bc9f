#pragma once
// Helpers for the tests of the DOS and run-time services: a machine reset per test, a stop
// catcher and small memory disks.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/runtime/machine_reset.h"
#include "platform/runtime/runtime.h"

namespace dos_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ToBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::ResetMachine(platform::MachineConfig{}); }
};

struct Stopped {
  bool stopped = false;
  int exitCode = -1;
  std::string output;  // what went to standard output meanwhile
};

// Runs `body`, catching the program stop; records the exit code and the standard output.
template <typename Body>
Stopped CatchStop(Body body) {
  Stopped result;
  testing::internal::CaptureStdout();
  try {
    body();
  } catch (const platform::ProgramStop& stop) {
    result.stopped = true;
    result.exitCode = stop.exitCode;
  }
  result.output = testing::internal::GetCapturedStdout();
  return result;
}

// True when `output` holds the run-time error line for `number` on a line of its own.
inline bool HasRuntimeErrorLine(const std::string& output, int number) {
  std::string line = "Runtime error " + std::to_string(number);
  std::size_t at = output.find(line);
  if (at == std::string::npos || (at > 0 && output[at - 1] != '\n')) return false;
  std::size_t end = at + line.size();
  return end == output.size() || output[end] == '\n' || output[end] == ' ';
}

}  // namespace dos_test
