#pragma once
// The headless runs an export is made of. Each run starts the emulated PC afresh on the mounted
// disk, as the program starts, drives it with a script and hands over what the screen shows or
// the sound card plays: the menu screen; one entry launched first after the menu appears (the
// screen its viewer shows, for a lister its pages after 0, 1, 2 … presses of Page Down until a
// press changes nothing); a viewer alone (the PCX viewer on another adapter, which the menu cannot
// run on, or a picture no entry names); a music button's piece from its first byte until the song
// comes back to a row it played.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/common/wav_writer.h"
#include "platform/pc/machine.h"
#include "platform/runtime/short_string.h"
#include "platform/video/video.h"

namespace app {

// A run in which the program stopped by itself.
struct ProgramStopSeen {
  int exitCode = 0;
  std::string message;  // what it wrote before the stop and the run-time error report, UTF-8
};

// Receives the screens of a run in order, numbered from 0.
// An exception from a sink (or a WavStart) ends the run and is thrown from the Run function.
using ScreenSink = std::function<void(int number, const platform::IndexedFrame& frame)>;

struct ScreenRun {
  int screens = 0;       // handed to the sink
  bool complete = true;  // false when the last Page Down allowed still changed the screen
  std::optional<ProgramStopSeen> stop;
};

// Page Down presses a lister run allows at most (far more pages than the heap can hold lines).
inline constexpr int kMaxPageDowns = 1000;

// The menu screen once it has appeared.
ScreenRun RunMenuScreen(const platform::MachineConfig& machine, const ScreenSink& sink);

// Entry `index` chosen with the arrow keys and Enter once the menu has appeared: the screen its
// viewer shows and, with `pageDowns` > 0, the screens after up to that many Page Down presses,
// until a press leaves the screen as it was.
ScreenRun RunEntryScreens(const platform::MachineConfig& machine, std::uint16_t index,
                          int pageDowns, const ScreenSink& sink);

// The viewer of `action` on its own with `fileName`, on `machine`'s adapter.
ScreenRun RunViewerAlone(const platform::MachineConfig& machine, std::uint8_t action,
                         const platform::String255& fileName, const ScreenSink& sink);

// Machine time a piece is recorded for at most.
inline constexpr platform::Ticks kMusicLimitTicks = platform::Ticks(600) * platform::kPitHz;

struct MusicRun {
  bool played = false;  // a byte reached the card
  bool looped = false;  // ended where the song comes back to a row it played (else the limit)
  double seconds = 0;   // length of the recording
  std::optional<ProgramStopSeen> stop;
  std::string wavFailure;  // why the WAV could not be written; empty when it was
};

// Makes the WAV a recording goes into, when the first byte comes.
using WavStart = std::function<std::unique_ptr<host::WavWriter>()>;

// Music button 1 or 2 clicked once the menu has appeared: the card's output from its first byte
// until the sequencer is about to play a (song position, row) it played before, or for
// kMusicLimitTicks, written as a WAV made by `startWav` (nothing is made when nothing played).
MusicRun RunMusicButton(const platform::MachineConfig& machine, int button,
                        const WavStart& startWav);

}  // namespace app
