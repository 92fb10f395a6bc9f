// The headless front end: the machine on the virtual clock, driven by a script (ScriptHost).
// After the script's last command the program has the time limit; then the host stops it
// through the program stop and the run ends with kTimeLimitExitCode.

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "host/front_end.h"
#include "host/headless/script.h"
#include "host/headless/script_host.h"
#include "host/png_writer.h"
#include "host/wav_writer.h"
#include "platform/runtime/machine_reset.h"
#include "platform/runtime/runtime.h"

namespace host {
namespace {

// The whole run's script: the program has the time limit after its last command, then the host
// stops it.
class HeadlessHost final : public ScriptHost {
 public:
  using ScriptHost::ScriptHost;
  bool TimeLimitReached() const { return timeLimitReached_; }

 private:
  void ReachDeadline(platform::Ticks) override {
    timeLimitReached_ = true;
    platform::Halt(kTimeLimitExitCode);
  }

  bool timeLimitReached_ = false;
};

std::optional<std::string> ScriptText(const RunOptions& options) {
  if (options.scriptPath.empty()) return options.scriptText;
  std::ifstream file(options.scriptPath, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs `program` until it stops; a program that returns ends as Halt(0) does.
int RunToStop(const std::function<void()>& program) {
  try {
    program();
    platform::Halt(0);
  } catch (const platform::ProgramStop& stop) {
    return stop.exitCode;
  }
}

}  // namespace

int RunHeadless(const RunOptions& options, const std::function<void()>& program) {
  const std::string scriptName =
      options.scriptPath.empty() ? std::string("script") : options.scriptPath.string();
  const std::optional<std::string> text = ScriptText(options);
  if (!text) {
    std::fprintf(stderr, "diskmag: cannot read the script %s\n", scriptName.c_str());
    return 2;
  }
  Script script;
  try {
    script = ParseScript(*text);
  } catch (const ScriptError& error) {
    std::fprintf(stderr, "diskmag: %s: %s\n", scriptName.c_str(), error.what());
    return 2;
  }

  platform::MachineConfig config = options.machine;
  config.clock = platform::ClockMode::Virtual;
  platform::ResetMachine(config);
  std::optional<WavWriter> wav;
  if (!options.wavPath.empty()) {
    try {
      wav.emplace(options.wavPath);
    } catch (const std::runtime_error& error) {
      std::fprintf(stderr, "diskmag: %s\n", error.what());
      return 2;
    }
  }

  HeadlessHost host(
      [&options](const std::string& name, const platform::Frame& frame) {
        if (options.onShot) {
          options.onShot(name, frame);
        } else {
          WritePng(options.shotDir / name, frame);
        }
      },
      [&wav, &options](platform::Ticks machineTime, std::uint8_t value) {
        if (wav) wav->Byte(machineTime, value);
        if (options.onConverterByte) options.onConverterByte(machineTime, value);
      });
  host.SetDeadline(host.Append(script, 0) +
                   platform::Ticks(options.timeLimitSeconds * platform::kPitHz));
  platform::SetHostLink(&host);
  struct Unlink {
    ~Unlink() { platform::SetHostLink(nullptr); }
  } unlink;
  const int exitCode = RunToStop(program);
  if (wav) wav->Finish(platform::Now());
  if (host.TimeLimitReached()) std::fprintf(stderr, "diskmag: time limit reached\n");
  return exitCode;
}

}  // namespace host
