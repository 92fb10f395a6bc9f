// Every run goes through the headless front end with a script made here. The screens are the
// script's shots; the export ends a run itself (the program stop, with the console's transcript
// cleared so that the run leaves no output) once it has what it needs, so a run that ends in any
// other way is the program stopping by itself. Fixed waits give the program time to draw: the
// menu and each viewer are drawn long before them on the machine clock. An entry's run starts
// the shell with that entry launched, as Enter launches it after Down pressed `index` times, so
// that reaching entry i costs no more than reaching entry 0.
//
// The piece of a music button is taken from the converter bytes as they come (the same
// arithmetic as the shell's --wav, shifted to start at the first byte) while the sequencer's row
// observer remembers every (song position, row) played; the recording ends with the byte sent in
// the interrupt whose tick is about to play one of them again, and the run at the next check of
// the headless host (no screen is rendered for it).

#include "app/export_runs.h"

#include <algorithm>
#include <bitset>
#include <exception>
#include <utility>

#include "app/programs.h"
#include "host/common/exit_status.h"
#include "host/common/wav_writer.h"
#include "host/headless/run_headless.h"
#include "host/headless/script.h"
#include "music/sequencer.h"
#include "platform/runtime/console_transcript.h"
#include "platform/runtime/runtime.h"

namespace app {
namespace {

using platform::IndexedFrame;
using platform::Ticks;

constexpr const char* kMenuAppears = "wait 5s\n";
constexpr const char* kViewerDraws = "wait 5s\n";
constexpr const char* kPageRedraws = "wait 2s\n";
constexpr int kMusicButtonY = 190;
constexpr int kMusicButtonX[] = {599, 625};                       // the faces of buttons 1 and 2
constexpr Ticks kMenuAppearsTicks = Ticks(5) * platform::kPitHz;  // when kMenuAppears ends
// After the click, nothing played for this long: the button is mute.
constexpr Ticks kSilentTicks = Ticks(5) * platform::kPitHz;

// Ends the run from a shot, without the program's stop handing over the console's transcript.
[[noreturn]] void EndRun() {
  platform::transcript::Clear();
  platform::Halt(host::Code(host::ExitStatus::Success));
}

struct RunResult {
  int exitCode = 0;
  std::string output;
};

RunResult RunScript(const platform::MachineConfig& machine, const host::Script& script,
                    const host::Program& program, host::RunOptions options = {}) {
  options.machine = machine;
  options.script = &script;
  options.timeLimitSeconds = 0;
  RunResult result;
  options.onProgramOutput = [&result](std::string_view utf8) { result.output += utf8; };
  result.exitCode = host::RunHeadless(options, program);
  return result;
}

bool SameScreen(const IndexedFrame& a, const IndexedFrame& b) {
  return a.width == b.width && a.pixels == b.pixels && a.palette == b.palette;
}

// Hands the shots to the sink until one equals the shot before it, or the last one came.
class ScreenRecorder {
 public:
  ScreenRecorder(const ScreenSink& sink, int lastShot) : sink_(sink), lastShot_(lastShot) {}

  void Shot(const IndexedFrame& frame) {
    if (run.screens > 0 && SameScreen(frame, previous_)) Finish();
    try {
      sink_(run.screens, frame);
    } catch (...) {
      failure_ = std::current_exception();  // not the program's: thrown again after the run
      Finish();
    }
    previous_ = frame;
    if (run.screens++ == lastShot_) {
      run.complete = lastShot_ == 0;
      Finish();
    }
  }

  ScreenRun Result(const RunResult& result) {
    if (failure_) std::rethrow_exception(failure_);
    if (!finished_) run.stop = ProgramStopSeen{result.exitCode, result.output};
    return run;
  }

  ScreenRun run;

 private:
  [[noreturn]] void Finish() {
    finished_ = true;
    EndRun();
  }

  const ScreenSink& sink_;
  const int lastShot_;
  IndexedFrame previous_;
  bool finished_ = false;
  std::exception_ptr failure_;  // the sink's
};

ScreenRun RecordScreens(const platform::MachineConfig& machine, const host::Script& script,
                        int lastShot, const host::Program& program, const ScreenSink& sink) {
  ScreenRecorder recorder(sink, lastShot);
  host::RunOptions options;
  options.onShot = [&recorder](const std::string&, const IndexedFrame& frame) {
    recorder.Shot(frame);
  };
  return recorder.Result(RunScript(machine, script, program, options));
}

// The state of the one music run at a time, reached by the sequencer's row observer.
struct MusicCapture final : host::ConverterSink {
  const WavStart* startWav = nullptr;
  std::unique_ptr<host::WavWriter> wav;
  std::bitset<256 * 64> played;
  bool started = false, ended = false, looped = false;
  Ticks firstByte = 0, lastByte = 0;
  Ticks recordUntil = 0;  // bytes before it are recorded: 0 before the first byte and after the end
  std::exception_ptr failure;  // startWav's

  // Inline for the timer handler's path: a byte of the recording under way.
  void Byte(Ticks machineTime, std::uint8_t value) override {
    if (machineTime >= recordUntil) [[unlikely]]
      return EdgeByte(machineTime, value);
    wav->Byte(machineTime - firstByte, value);
    lastByte = machineTime;
  }

  // The first byte, which starts the recording, and those after its end.
  [[gnu::noinline]] void EdgeByte(Ticks machineTime, std::uint8_t value) {
    if (ended) return;
    if (started) {  // the limit
      End();
      return;
    }
    started = true;
    firstByte = lastByte = machineTime;
    try {
      wav = (*startWav)();
    } catch (...) {
      failure = std::current_exception();  // thrown again after the run
      End();
      return;
    }
    recordUntil = firstByte + kMusicLimitTicks;
    wav->Byte(0, value);
  }

  void End() {
    ended = true;
    recordUntil = 0;
  }

  void Row(std::uint8_t songPosition, std::uint8_t row) {
    if (ended) return;
    const std::size_t at = std::size_t(songPosition) * 64 + row;
    if (played[at]) {
      End();
      looped = true;
      return;
    }
    played[at] = true;
  }
};
MusicCapture* musicCapture = nullptr;

void ObserveRow(std::uint8_t songPosition, std::uint8_t row) {
  musicCapture->Row(songPosition, row);
}

}  // namespace

ScreenRun RunMenuScreen(const platform::MachineConfig& machine, const ScreenSink& sink) {
  return RecordScreens(machine, host::ParseScript(std::string(kMenuAppears) + "shot menu.png\n"), 0,
                       ShellProgram(), sink);
}

ScreenRun RunEntryScreens(const platform::MachineConfig& machine, std::uint16_t index,
                          int pageDowns, const ScreenSink& sink) {
  // Built from the two parts parsed once each: a thousand page turns are a long text to parse.
  host::Script script = host::ParseScript(std::string(kViewerDraws) + "shot page.png\n");
  const host::Script pageDown =
      host::ParseScript(std::string("key PgDn\n") + kPageRedraws + "shot page.png\n");
  for (int i = 0; i < pageDowns; ++i) host::AppendScript(script, pageDown);
  return RecordScreens(machine, script, pageDowns, ShellProgramAt({index, true}), sink);
}

ScreenRun RunViewerAlone(const platform::MachineConfig& machine, std::uint8_t action,
                         const platform::String255& fileName, const ScreenSink& sink) {
  return RecordScreens(machine, host::ParseScript(std::string(kViewerDraws) + "shot view.png\n"), 0,
                       ViewerProgram(action, fileName), sink);
}

MusicRun RunMusicButton(const platform::MachineConfig& machine, int button,
                        const WavStart& startWav) {
  MusicCapture capture;
  capture.startWav = &startWav;
  musicCapture = &capture;
  music::rowObserver = ObserveRow;
  struct Unobserve {
    ~Unobserve() {
      music::rowObserver = nullptr;
      musicCapture = nullptr;
    }
  } unobserve;

  std::string script =
      std::string(kMenuAppears) + "click left " + std::to_string(kMusicButtonX[button - 1]) + " " +
      std::to_string(kMusicButtonY) + "\nwait " +
      std::to_string((kSilentTicks + kMusicLimitTicks) / platform::kPitHz + 1) + "s\n";
  bool finished = false;
  host::RunOptions options;
  options.converterSink = &capture;
  options.onCheck = [&](Ticks machineNow) {
    const Ticks sinceClick = machineNow - std::min(machineNow, kMenuAppearsTicks);
    if (capture.ended || (!capture.started && sinceClick >= kSilentTicks) ||
        sinceClick >= kSilentTicks + kMusicLimitTicks) {
      finished = true;
      EndRun();
    }
  };
  const RunResult result =
      RunScript(machine, host::ParseScript(script), ShellProgram(), std::move(options));
  if (capture.failure) std::rethrow_exception(capture.failure);

  MusicRun run;
  if (!finished) run.stop = ProgramStopSeen{result.exitCode, result.output};
  run.played = capture.started;
  run.looped = capture.looped;
  if (capture.wav) {
    capture.wav->Finish(capture.lastByte - capture.firstByte);
    run.wavFailure = capture.wav->Failure();
    run.seconds = double(capture.lastByte - capture.firstByte) / platform::kPitHz;
  }
  return run;
}

}  // namespace app
