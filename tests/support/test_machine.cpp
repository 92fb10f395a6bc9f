#include "support/test_machine.h"

#include "platform/runtime/disk.h"
#include "platform/runtime/machine_reset.h"
#include "platform/runtime/runtime.h"

namespace support {

Bytes DosText(const std::vector<std::string>& lines, bool lastEnded) {
  Bytes out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out.insert(out.end(), lines[i].begin(), lines[i].end());
    if (i + 1 < lines.size() || lastEnded) {
      out.push_back('\r');
      out.push_back('\n');
    }
  }
  return out;
}

void ResetTestMachine(const platform::MachineConfig& config, DiskFiles files) {
  platform::MountMemory(std::move(files));
  platform::ResetMachine(config);
}

std::string& ProgramOutputSeen() {
  static std::string text;
  return text;
}

std::string& DiagnosticsSeen() {
  static std::string text;
  return text;
}

Stop CatchStop(const std::function<void()>& body) {
  Stop result;
  ProgramOutputSeen().clear();
  QuietLink quiet;
  const bool linked = platform::CurrentHostLink() != nullptr;
  if (!linked) platform::SetHostLink(&quiet);
  try {
    body();
  } catch (const platform::ProgramStop& stop) {
    result.stopped = true;
    result.exitCode = stop.exitCode;
  }
  if (!linked && platform::CurrentHostLink() == &quiet) platform::SetHostLink(nullptr);
  result.output = ProgramOutputSeen();
  return result;
}

bool HasRuntimeErrorLine(const std::string& output, int number) {
  const std::string line = "Runtime error " + std::to_string(number);
  const std::size_t at = output.find(line);
  if (at == std::string::npos || (at > 0 && output[at - 1] != '\n')) return false;
  const std::size_t end = at + line.size();
  return end == output.size() || output[end] == '\n' || output[end] == ' ';
}

}  // namespace support
