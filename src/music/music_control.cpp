// Music control: the three operations the rest of the program sees.
//
// PlayModule takes over, in this order, after the song is loaded and its start state is set:
// the interrupt controller's mask (only timer and keyboard pass), vector 8, timer channel 0 at
// the sample rate, and the speaker gate bits of port 61h. StopMusic gives them back in the
// order that keeps the handler from running while they change: every line masked first, then
// the timer and the vector, then the mask found before the song, and only then the song's
// memory.
//
// A PlayModule while a song plays stops that song first, so the song's tables never change
// under the running handler and the mask restored at the end is the one found before the first
// song (with the timer and keyboard lines passing).

#include "music/music_control.h"

#include <algorithm>

#include "music/mod_loader.h"
#include "music/sequencer.h"
#include "music/sound_blaster_access.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/ports.h"

namespace music {
namespace {

using namespace platform;

constexpr std::uint8_t kTimerVector = 8;
constexpr std::uint16_t kPicMaskPort = 0x21;
constexpr std::uint16_t kTimerControlPort = 0x43;
constexpr std::uint16_t kTimerChannel0Port = 0x40;
constexpr std::uint16_t kSystemControlPort = 0x61;

constexpr std::uint8_t kTimerAndKeyboardOnly = 0xFC;
constexpr std::uint8_t kAllLinesMasked = 0xFF;
constexpr std::uint8_t kChannel0SquareWave = 0x36;  // channel 0, low then high byte, mode 3
constexpr std::uint8_t kChannel2OneShot = 0x90;     // channel 2, low byte only, mode 0
constexpr std::uint8_t kSpeakerGateBits = 0x03;     // timer 2 gate and speaker data

constexpr std::uint8_t kSetTimeConstant = 0x40;
constexpr std::uint8_t kTimeConstant = 0xCE;

constexpr std::uint32_t kTimerInputHz = 1'193'180;
constexpr std::uint16_t kTickSamplesNumerator = 23'850;
constexpr std::uint32_t kStepFactor = 768;
// Only the divisor's low byte reaches the timer; rates below 4,661 are held at the slowest
// divisor that fits it.
constexpr std::uint32_t kLargestDivisor = 255;

struct MusicControlState {
  InterruptHandler savedTimerVector = nullptr;
  std::uint8_t savedInterruptMask = 0;
  bool playing = false;
};

MusicControlState control;

void SetTiming(std::uint16_t rate) {
  const std::uint32_t divisor =
      std::min(kTimerInputHz / std::max<std::uint16_t>(rate, 1), kLargestDivisor);
  sequencer.timerDivisor = std::uint16_t(divisor);
  sequencer.samplesPerTick = std::uint16_t(kTickSamplesNumerator / divisor);
  sequencer.stepNumerator = kStepFactor * divisor;
}

void WriteMask(std::uint8_t mask) {
  DisableInterrupts();
  PortOut(kPicMaskPort, mask);
  EnableInterrupts();
}

}  // namespace

void InitMusic() {
  control.savedTimerVector = GetIntVec(kTimerVector);
  sequencer.speed = 6;
  sequencer.speedCountdown = 6;
  control.playing = false;
}

std::uint8_t PlayModule(const String255& fileName, std::uint16_t port, std::uint16_t rate) {
  StopMusic();
  SetTiming(rate);
  dsp.outputPort = port;
  const std::uint8_t result = LoadModule(fileName);
  if (result != 0) return result;
  SetSongStart();

  WriteDsp(kSetTimeConstant);
  WriteDsp(kTimeConstant);
  control.savedInterruptMask = PortIn(kPicMaskPort);
  WriteMask(kTimerAndKeyboardOnly);
  SetIntVec(kTimerVector, MusicInterrupt);
  PortOut(kTimerControlPort, kChannel0SquareWave);
  PortOut(kTimerChannel0Port, std::uint8_t(sequencer.timerDivisor & 0xFF));
  PortOut(kTimerChannel0Port, 0);
  PortOut(kSystemControlPort, PortIn(kSystemControlPort) | kSpeakerGateBits);
  PortOut(kTimerControlPort, kChannel2OneShot);
  control.playing = true;
  return 0;
}

void StopMusic() {
  if (!control.playing) return;
  control.playing = false;
  WriteMask(kAllLinesMasked);
  PortOut(kTimerControlPort, kChannel0SquareWave);
  PortOut(kTimerChannel0Port, 0);
  PortOut(kTimerChannel0Port, 0);
  SetIntVec(kTimerVector, control.savedTimerVector);
  WriteMask(control.savedInterruptMask & kTimerAndKeyboardOnly);
  PortOut(kSystemControlPort, PortIn(kSystemControlPort) & std::uint8_t(~kSpeakerGateBits));
  ReleaseSong();
}

void ResetMusic() {
  control = MusicControlState{};
  song = Song{};
  sequencer = SequencerState{};
  dsp = DspState{};
}

}  // namespace music
