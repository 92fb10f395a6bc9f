#pragma once
// The programmable interval timer (8253/8254): data ports 40h–42h of channels 0–2 and the
// control port 43h. Channel 0 raises IRQ0 every `reload` input ticks, counted from the time the
// reload was written; channels 1 and 2 accept their control words and counts and drive nothing.

#include <cstdint>

#include "platform/pc/machine.h"

namespace platform {

void ResetTimer();  // every channel at reload 65,536 in mode 3, channel 0 counting from time 0

// What was last written to a channel (0–2): its reload (1 … 65,536) and mode bits (0–7).
std::uint32_t TimerReload(int channel);
std::uint8_t TimerMode(int channel);

// For the machine clock: the time of channel 0's next IRQ0 rise (kNever while it waits for a
// count after a control word), taking that rise, and skipping the rises before `time`. The
// schedule is open so that the clock reads it without a call at every delivery.
struct Channel0Schedule {
  Ticks nextRise = 0x10000;
  Ticks reload = 0x10000;
};
extern Channel0Schedule channel0;
inline Ticks TimerNextRise() { return channel0.nextRise; }
inline void TimerTakeRise() { channel0.nextRise += channel0.reload; }
void TimerSkipRisesBefore(Ticks time);

}  // namespace platform
