// Sound Blaster DSP access through its ports alone: detection with the reset protocol, the
// bounded command write used while playback is set up, and the per-sample byte output of the
// timer interrupt.
//
// DetectSoundBlaster probes the six bases in order: a reset pulse stretched by four port reads,
// then up to six attempts of 512 read-status polls each for the AAh answer. The first base that
// answers is reset once more, waited on and sent the speaker-on command.

#include "music/sound_blaster_access.h"

#include <array>

#include "platform/pc/ports.h"

namespace music {

DspState dsp;

namespace {

using platform::PortIn;
using platform::PortOut;

constexpr std::array<std::uint16_t, 6> kBasePorts{0x210, 0x220, 0x230, 0x240, 0x250, 0x260};
constexpr std::uint16_t kResetOffset = 0x06;
constexpr std::uint16_t kReadDataOffset = 0x0A;
constexpr std::uint16_t kWriteOffset = 0x0C;  // command/data write, write-buffer status read
constexpr std::uint16_t kReadStatusOffset = 0x0E;
constexpr std::uint8_t kResetAnswer = 0xAA;
constexpr std::uint8_t kSpeakerOn = 0xD1;

constexpr int kResetStretchReads = 4;
constexpr int kAnswerAttempts = 6;
constexpr int kAnswerPolls = 512;
constexpr int kSecondResetCount = 10;
constexpr std::uint32_t kEnableReadyPolls = 10 * 255;
constexpr std::uint32_t kWriteDspPolls = 60'000;

bool WaitForResetAnswer(std::uint16_t base) {
  for (int attempt = 0; attempt < kAnswerAttempts; ++attempt) {
    for (int poll = 0; poll < kAnswerPolls; ++poll) {
      if (PortIn(base + kReadStatusOffset) & kDspStatusBit) {
        if (PortIn(base + kReadDataOffset) == kResetAnswer) return true;
        break;  // a wrong answer ends this attempt
      }
    }
  }
  return false;
}

bool ProbeBase(std::uint16_t base) {
  PortOut(base + kResetOffset, 1);
  for (int i = 0; i < kResetStretchReads; ++i) PortIn(base + kResetOffset);
  PortOut(base + kResetOffset, 0);
  return WaitForResetAnswer(base);
}

// Second reset and speaker on; returns the DSP port, or 0 when the DSP never becomes ready.
std::uint16_t EnableCard(std::uint16_t base) {
  const std::uint16_t port = base + kWriteOffset;
  PortOut(base + kResetOffset, 1);
  // The pulse is stretched by a count, not a time; its answer is not read.
  volatile int count = 0;
  while (count < kSecondResetCount) count = count + 1;
  PortOut(base + kResetOffset, 0);
  if (!WaitDspReady(port, kEnableReadyPolls)) return 0;
  PortOut(port, kSpeakerOn);
  if (!WaitDspReady(port, kEnableReadyPolls)) return 0;
  return port;
}

}  // namespace

std::uint16_t DetectSoundBlaster() {
  for (std::uint16_t base : kBasePorts) {
    if (ProbeBase(base)) return EnableCard(base);
  }
  return 0;
}

void WriteDsp(std::uint8_t value) {
  if (WaitDspReady(dsp.outputPort, kWriteDspPolls)) PortOut(dsp.outputPort, value);
}

}  // namespace music
