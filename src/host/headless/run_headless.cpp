// The headless front end: the machine on the virtual clock, driven by a script.
//
// The script host hands the actions to the machine at their times: keystrokes go into the BIOS
// buffer in order, as soon as it has room (a script never loses keys to a full buffer), mouse
// moves and buttons to the driver, screenshots are rendered at once, `close` stops the program as
// closing the window does. At `wait idle` the actions after it wait until the program next asks
// for input and finds none; all later times move on by how long that took. After the script's
// last command the program has the time limit; then the host stops it through the program stop
// and the run ends with kTimeLimitExitCode. A screenshot or WAV that could not be written turns
// a program's 0 into kOutputFailureExitCode.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <optional>

#include "host/front_end.h"
#include "host/headless/script.h"
#include "host/png_writer.h"
#include "host/wav_writer.h"
#include "platform/pc/host_link.h"
#include "platform/pc/keyboard.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/machine_reset.h"
#include "platform/runtime/runtime.h"

namespace host {
namespace {

using platform::Ticks;

constexpr Ticks kKeyRetryTicks = platform::MsToTicks(1);

class ScriptHost : public platform::HostLink {
 public:
  ScriptHost(const Script& script, const RunOptions& options, WavWriter* wav)
      : script_(script),
        options_(options),
        wav_(wav),
        timeLimit_(Ticks(options.timeLimitSeconds * platform::kPitHz)) {}

  Ticks Poll(Ticks machineNow) override {
    // The commands due now run first, so a last shot is taken even with a time limit of 0.
    DeliverKeys();
    while (!waitingForIdle_ && next_ < script_.actions.size() && TimeOf(next_) <= machineNow)
      Perform(script_.actions[next_++]);
    DeliverKeys();
    const Ticks deadline = script_.endTime + shift_ + timeLimit_;
    if (machineNow >= deadline) {
      timeLimitReached_ = true;
      platform::Halt(kTimeLimitExitCode);
    }
    Ticks wanted = deadline;
    if (!waitingForIdle_ && next_ < script_.actions.size())
      wanted = std::min(wanted, TimeOf(next_));
    if (!keys_.empty()) wanted = std::min(wanted, machineNow + kKeyRetryTicks);
    return wanted;
  }

  // Ends a `wait idle` once every key of the script before it has reached the buffer.
  bool InputIdle(Ticks machineNow) override {
    if (!waitingForIdle_ || !keys_.empty()) return false;
    waitingForIdle_ = false;
    shift_ += machineNow - idleFrom_;
    return true;
  }

  void ConverterByte(Ticks machineTime, std::uint8_t value) override {
    if (wav_ != nullptr) wav_->Byte(machineTime, value);
    if (options_.onConverterByte) options_.onConverterByte(machineTime, value);
  }

  bool TimeLimitReached() const { return timeLimitReached_; }
  bool ShotFailed() const { return shotFailed_; }

 private:
  struct QueuedKey {
    bool ctrlBreak;
    ScriptKey key;
  };

  void Perform(const ScriptAction& action) {
    switch (action.kind) {
      case ScriptAction::Kind::Key:
        keys_.push_back({false, action.key});
        break;
      case ScriptAction::Kind::CtrlBreak:
        keys_.push_back({true, {}});
        break;
      case ScriptAction::Kind::MouseMove:
        platform::MouseMoveTo(action.x, action.y);
        break;
      case ScriptAction::Kind::MouseButton:
        platform::MouseSetButton(action.button, action.down);
        break;
      case ScriptAction::Kind::Shot:
        Shot(action.shotName);
        break;
      case ScriptAction::Kind::Close:
        platform::Halt(0);
      case ScriptAction::Kind::WaitIdle:
        waitingForIdle_ = true;
        idleFrom_ = action.time + shift_;
    }
  }

  Ticks TimeOf(std::size_t action) const { return script_.actions[action].time + shift_; }

  void DeliverKeys() {
    while (!keys_.empty() && platform::BufferedKeys() < platform::kKeyBufferSize) {
      const QueuedKey queued = keys_.front();
      keys_.pop_front();
      if (queued.ctrlBreak) {
        platform::PressCtrlBreak();
      } else {
        platform::PushKey(queued.key.character, queued.key.scanCode);
      }
    }
  }

  void Shot(const std::string& name) {
    platform::IndexedFrame frame;
    platform::RenderFrame(frame);
    if (options_.onShot) {
      options_.onShot(name, frame);
    } else {
      if (!WritePng(options_.shotDir / name, frame)) shotFailed_ = true;
    }
  }

  const Script& script_;
  const RunOptions& options_;
  WavWriter* wav_;
  const Ticks timeLimit_;
  std::size_t next_ = 0;
  bool waitingForIdle_ = false;
  Ticks idleFrom_ = 0;  // the script time the idle wait began at
  Ticks shift_ = 0;     // how much later than written the actions come, from idle waits
  std::deque<QueuedKey> keys_;
  bool timeLimitReached_ = false;
  bool shotFailed_ = false;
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
  std::string failure;
  const std::string text = ScriptText(options, failure);
  if (!failure.empty()) {
    std::fprintf(stderr, "diskmag: cannot read the script %s: %s\n", scriptName.c_str(),
                 failure.c_str());
    return 2;
  }
  Script script;
  try {
    script = ParseScript(text);
  } catch (const ScriptError& error) {
    std::fprintf(stderr, "diskmag: %s: %s\n", scriptName.c_str(), error.what());
    return 2;
  }
  // Screenshots go into the current folder unless --shot-dir names one; that must not be the disk.
  const std::filesystem::path disk = platform::MountedFolder();
  if (HasShot(script) && !options.onShot && options.shotDir.empty() && !disk.empty() &&
      LiesInside(std::filesystem::current_path(), disk)) {
    std::fprintf(stderr,
                 "diskmag: the screenshots would be written into the disk folder %s; name a "
                 "folder for them with --shot-dir\n",
                 disk.string().c_str());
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

  ScriptHost host(script, options, wav ? &*wav : nullptr);
  platform::SetHostLink(&host);
  struct Unlink {
    ~Unlink() { platform::SetHostLink(nullptr); }
  } unlink;
  const int exitCode = RunToStop(program);
  bool outputFailed = host.ShotFailed();
  if (wav) {
    wav->Finish(platform::Now());
    if (!wav->Failure().empty()) {
      std::fprintf(stderr, "diskmag: %s\n", wav->Failure().c_str());
      outputFailed = true;
    }
  }
  if (host.TimeLimitReached()) std::fprintf(stderr, "diskmag: time limit reached\n");
  return exitCode == 0 && outputFailed ? kOutputFailureExitCode : exitCode;
}

}  // namespace host
