// The headless front end: the machine on the virtual clock, driven by a script (ScriptHost).
// After the script's last command the program has the time limit; then the host stops it
// through the program stop and the run ends with ExitStatus::TimeLimit. A screenshot or WAV that
// could not be written turns a program's 0 into ExitStatus::OutputFailed.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "host/common/exit_status.h"
#include "host/front_end.h"
#include "host/headless/script.h"
#include "host/headless/script_host.h"
#include "host/png_writer.h"
#include "host/wav_writer.h"
#include "platform/runtime/disk.h"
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
    platform::Halt(Code(ExitStatus::TimeLimit));
  }

  bool timeLimitReached_ = false;
};

// The script's text; on failure the reason ("No such file or directory", "Is a directory").
std::string ScriptText(const RunOptions& options, std::string& failure) {
  if (options.scriptPath.empty()) return options.scriptText;
  std::FILE* file = std::fopen(options.scriptPath.c_str(), "rb");
  if (file == nullptr) {
    failure = std::strerror(errno);
    return {};
  }
  std::string text;
  char block[4096];
  while (const std::size_t count = std::fread(block, 1, sizeof block, file))
    text.append(block, count);
  if (std::ferror(file)) failure = std::strerror(errno);
  std::fclose(file);
  return text;
}

bool HasShot(const Script& script) {
  return std::any_of(script.actions.begin(), script.actions.end(), [](const ScriptAction& action) {
    return action.kind == ScriptAction::Kind::Shot;
  });
}

// Whether `folder` is `disk` or lies inside it, after following links and "..".
bool LiesInside(const std::filesystem::path& folder, const std::filesystem::path& disk) {
  std::error_code error;
  const std::filesystem::path inner = std::filesystem::weakly_canonical(folder, error);
  const std::filesystem::path outer = std::filesystem::weakly_canonical(disk, error);
  if (error) return false;
  return std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end()).first == outer.end();
}

// Runs `program` until it stops; a program that returns ends as a stop with ExitStatus::Success
// does.
int RunToStop(const std::function<void()>& program) {
  try {
    program();
    platform::Halt(host::Code(host::ExitStatus::Success));
  } catch (const platform::ProgramStop& stop) {
    return stop.exitCode;
  }
}

}  // namespace

int RunHeadless(const RunOptions& options, const std::function<void()>& program) {
  const std::string scriptName =
      options.scriptPath.empty() ? std::string("script") : options.scriptPath.string();
  std::string failure;
  const std::string text = ScriptText(options, failure);
  if (!failure.empty()) {
    std::fprintf(stderr, "diskmag: cannot read the script %s: %s\n", scriptName.c_str(),
                 failure.c_str());
    return Code(ExitStatus::Refused);
  }
  Script script;
  try {
    script = ParseScript(text);
  } catch (const ScriptError& error) {
    std::fprintf(stderr, "diskmag: %s: %s\n", scriptName.c_str(), error.what());
    return Code(ExitStatus::Refused);
  }
  // Screenshots go into the current folder unless --shot-dir names one; that must not be the disk.
  const std::filesystem::path disk = platform::MountedFolder();
  if (HasShot(script) && !options.onShot && options.shotDir.empty() && !disk.empty() &&
      LiesInside(std::filesystem::current_path(), disk)) {
    std::fprintf(stderr,
                 "diskmag: the screenshots would be written into the disk folder %s; name a "
                 "folder for them with --shot-dir\n",
                 disk.string().c_str());
    return Code(ExitStatus::Refused);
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
      return Code(ExitStatus::Refused);
    }
  }

  bool outputFailed = false;
  HeadlessHost host(
      [&options, &outputFailed](const std::string& name, const platform::IndexedFrame& frame) {
        if (options.onShot) {
          options.onShot(name, frame);
        } else if (!WritePng(options.shotDir / name, frame)) {
          outputFailed = true;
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
  if (wav) {
    wav->Finish(platform::Now());
    if (!wav->Failure().empty()) {
      std::fprintf(stderr, "diskmag: %s\n", wav->Failure().c_str());
      outputFailed = true;
    }
  }
  if (host.TimeLimitReached()) std::fprintf(stderr, "diskmag: time limit reached\n");
  return exitCode == 0 && outputFailed ? Code(ExitStatus::OutputFailed) : exitCode;
}

}  // namespace host
