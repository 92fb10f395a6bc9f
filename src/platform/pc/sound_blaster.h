#pragma once
// The Sound Blaster DSP at the configured base port (220h by default): reset on base + 6, read
// data on base + 0Ah, write-buffer status and command/data on base + 0Ch, read-buffer status on
// base + 0Eh. Commands D1h, 40h + constant and 10h + sample; others are accepted and ignored. A
// sample byte reaches the converter at the machine time it is written and goes to the host link.

#include <cstdint>

#include "platform/pc/machine.h"

namespace platform {

// Machine time the write buffer stays busy after each byte.
inline constexpr Ticks kDspBusyTicks = 2;

bool SpeakerOn();
std::uint8_t LastTimeConstant();

}  // namespace platform
