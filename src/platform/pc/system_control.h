#pragma once
// The system control port 61h: bit 0 gates timer channel 2, bit 1 passes its output to the
// speaker. The port reads back what was written; the speaker itself is not emulated.

#include <cstdint>

namespace platform {

void ResetSystemControl();  // port 61h at 0: gate and speaker off
std::uint8_t SystemControlPort();

}  // namespace platform
