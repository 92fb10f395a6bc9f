// The headless front end: the machine on the virtual clock, driven by a script (ScriptHost).
// After the script's last command the program has the time limit; then the host stops it
// through the program stop and the run ends with ExitStatus::TimeLimit. Screenshots go to PNG
// files (or the shot sink), the converter's bytes to the WAV (and the byte sink).

#include "host/headless/run_headless.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "host/common/exit_status.h"
#include "host/common/png_writer.h"
#include "host/common/wav_writer.h"
#include "host/headless/script.h"
#include "host/headless/script_host.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/runtime.h"

namespace host {
namespace {

class HeadlessHost final : public ScriptHost {
 public:
  HeadlessHost(const RunOptions& options, std::optional<WavWriter>& wav)
      : ScriptHost([this](const std::string& name,
                          const platform::IndexedFrame& frame) { Shot(name, frame); },
                   {}),
        options_(options),
        wav_(wav),
        sink_(options.converterSink) {
    SetTakesConverterBytes(wav_.has_value() || sink_ != nullptr);
  }

  // Called only with a WAV or a byte sink. The WAV's common path makes no call, so the timer
  // handler's byte costs it a few instructions; a byte sink goes the longer way.
  void ConverterByte(platform::Ticks machineTime, std::uint8_t value) override {
    if (sink_ != nullptr) [[unlikely]]
      return ToBothSinks(machineTime, value);
    wav_->Byte(machineTime, value);
  }

  platform::Ticks Poll(platform::Ticks machineNow) override {
    const platform::Ticks wanted = ScriptHost::Poll(machineNow);
    if (!options_.onCheck) return wanted;
    options_.onCheck(machineNow);
    return std::min(wanted, machineNow + kHeadlessCheckTicks);
  }

  void ProgramOutput(std::string_view utf8) override {
    if (options_.onProgramOutput) {
      options_.onProgramOutput(utf8);
    } else {
      ScriptHost::ProgramOutput(utf8);
    }
  }

  bool Finish(platform::Ticks machineNow) override {
    if (wav_) {
      wav_->Finish(machineNow);
      if (!wav_->Failure().empty()) {
        std::fprintf(stderr, "diskmag: %s\n", wav_->Failure().c_str());
        outputFailed_ = true;
      }
    }
    if (timeLimitReached_) std::fprintf(stderr, "diskmag: time limit reached\n");
    return !outputFailed_;
  }

 private:
  void Shot(const std::string& name, const platform::IndexedFrame& frame) {
    if (options_.onShot) {
      options_.onShot(name, frame);
    } else if (!WritePng(options_.shotDir / name, frame)) {
      outputFailed_ = true;
    }
  }

  [[gnu::noinline]] void ToBothSinks(platform::Ticks machineTime, std::uint8_t value) {
    sink_->Byte(machineTime, value);
    if (wav_) wav_->Byte(machineTime, value);
  }

  void ReachDeadline(platform::Ticks) override {
    timeLimitReached_ = true;
    platform::Halt(Code(ExitStatus::TimeLimit));
  }

  const RunOptions& options_;
  std::optional<WavWriter>& wav_;
  ConverterSink* const sink_;
  bool outputFailed_ = false;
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

// The script of `options` parsed; none when it cannot be read or parsed (the reason is printed).
std::optional<Script> ReadScript(const RunOptions& options) {
  const std::string scriptName =
      options.scriptPath.empty() ? std::string("script") : options.scriptPath.string();
  std::string failure;
  const std::string text = ScriptText(options, failure);
  if (!failure.empty()) {
    std::fprintf(stderr, "diskmag: cannot read the script %s: %s\n", scriptName.c_str(),
                 failure.c_str());
    return std::nullopt;
  }
  try {
    return ParseScript(text);
  } catch (const ScriptError& error) {
    std::fprintf(stderr, "diskmag: %s: %s\n", scriptName.c_str(), error.what());
    return std::nullopt;
  }
}

}  // namespace

int RunHeadless(const RunOptions& options, const Program& program) {
  std::optional<Script> read;
  if (options.script == nullptr) {
    read = ReadScript(options);
    if (!read) return Code(ExitStatus::Refused);
  }
  const Script& script = options.script != nullptr ? *options.script : *read;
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
  std::optional<WavWriter> wav;
  if (!options.wavPath.empty()) {
    try {
      wav.emplace(options.wavPath);
    } catch (const std::runtime_error& error) {
      std::fprintf(stderr, "diskmag: %s\n", error.what());
      return Code(ExitStatus::Refused);
    }
  }

  HeadlessHost host(options, wav);
  host.SetDeadline(host.Append(script, 0) +
                   platform::Ticks(options.timeLimitSeconds * platform::kPitHz));
  platform::MachineConfig config = options.machine;
  config.clock = platform::ClockMode::Virtual;
  return RunProgram(config, host, program);
}

}  // namespace host
