#pragma once
// The options of the native front ends, the SDL window (host/sdl/run_window.h, real clock) and
// the headless script runner (host/headless/run_headless.h, virtual clock): adapters of
// RunProgram (host/common/run_program.h) that return its exit status.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/run_program.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/video/video.h"

namespace host {

struct Script;  // host/headless/script.h

// How the window scales the picture to its 4:3 rectangle: whole-factor nearest enlargement, then
// linear to the rectangle (sharp); whole factors only, with borders (integer); linear (smooth).
enum class ScalingMode { Sharp, Integer, Smooth };

// What the window's sound goes through on the way to the speakers: the card's analog output
// low-pass and band-limited resampling (card), or the converter's held steps as they are (none).
enum class AudioFilter { Card, None };

// How often a headless run's onCheck is asked at least: a tenth of a second of machine time.
inline constexpr platform::Ticks kHeadlessCheckTicks = platform::kPitHz / 10;

// Receives the bytes that reach the sound card's converter, one call each, from the program's
// timer interrupt: it must be quick and must not stop the program.
class ConverterSink {
 public:
  virtual void Byte(platform::Ticks machineTime, std::uint8_t value) = 0;

 protected:
  ~ConverterSink() = default;
};

struct RunOptions {
  platform::MachineConfig machine;
  std::filesystem::path scriptPath;  // headless: the script file
  std::string scriptText;            // headless: the script itself, used when scriptPath is empty
  const Script* script = nullptr;    // headless: the script parsed already, used before both
  std::filesystem::path shotDir;     // screenshots (headless "shot", window F12)
  std::filesystem::path wavPath;     // record the converter's stream; empty: none
  double timeLimitSeconds = 10.0;    // headless: machine time allowed after the script's end
  int scale = 0;                     // window: initial integer scale, 0 picks one that fits
  ScalingMode scaling = ScalingMode::Sharp;
  AudioFilter audioFilter = AudioFilter::Card;
  int volumePercent = 100;  // window: the sound's volume, 0 to 100
  bool fullscreen = false;
  bool wheelAsArrows = true;            // window: a wheel notch types three arrow keys
  std::string windowTitle = "diskmag";  // UTF-8; a host name's bytes that are not: Latin-1
  // Headless "shot NAME": when set, receives the screenshot instead of a PNG file being written.
  std::function<void(const std::string& name, const platform::IndexedFrame& frame)> onShot;
  // Headless: when set, receives every byte that reaches the sound card's converter, besides the
  // WAV.
  ConverterSink* converterSink = nullptr;
  // Headless: when set, called with the machine time at every poll of the host, which comes at
  // least every kHeadlessCheckTicks; it may end the run through the program stop
  // (platform::Halt). For a run that ends on what it saw rather than at a time the script names.
  std::function<void(platform::Ticks machineNow)> onCheck;
  // Headless: when set, receives the program's output (the console's last lines and the
  // run-time error line at its stop) instead of standard output.
  std::function<void(std::string_view utf8)> onProgramOutput;
  // Window --watch: `descriptor` is readable when a file of the disk changed. The window then
  // stops the program (the normal stop, music first) and runs the program `restart` gives, on the
  // same window, with its note over the picture.
  struct Restart {
    Program program;
    std::string note;  // UTF-8, one line
    // Typed into the program once it runs, as fast as its keyboard buffer takes them.
    std::vector<platform::Keystroke> keys;
    std::string windowTitle;  // as RunOptions' one; empty keeps the window's title
  };
  struct Watch {
    int descriptor = -1;
    std::function<Restart()> restart;
  };
  std::shared_ptr<Watch> watch;
  // Window: a folder or archive dropped on the window (or a disk's menu.dat). The window stops
  // the program (the normal stop, music first) and runs the program this gives, on the same
  // window; it never throws (a path that is no disk gives the disk before, with a note why).
  std::function<Restart(const std::filesystem::path& disk)> openDropped;
  // Window with openDropped: the chooser of disks (F3) is open from the start.
  bool chooserAtStart = false;
  // Window: shown over the picture for a while from the first run's start (UTF-8, lines).
  std::string startNote;
};

}  // namespace host
