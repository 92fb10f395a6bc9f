#pragma once
#include <cstdint>

#include "platform/runtime/short_string.h"
namespace music {
void InitMusic();
// 0 playing, 1 file cannot be opened, 2 not enough memory.
std::uint8_t PlayModule(const platform::String255& fileName, std::uint16_t port,
                        std::uint16_t rate);
void StopMusic();
// The music's state records (control, song, sequencer, card access) back at their start.
void ResetMusic();
}  // namespace music
