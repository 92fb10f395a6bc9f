#pragma once
// Block operations on program buffers, done on the host eight bytes at a time: the run-time's
// FillChar, and the copy of a stretch of literal bytes of run-length data (PCX data, where a
// byte of C0h or above starts a run). Each does exactly what the plain byte loop in its comment
// does.

#include <cstddef>
#include <cstdint>

namespace platform {

// for (i = 0; i < count; ++i) target[i] = value;
void FillChar(std::uint8_t* target, std::size_t count, std::uint8_t value);

// for (n = 0; n < count && source[n] < 0xC0; ++n) target[n] = source[n]; return n;
std::size_t MoveLiterals(std::uint8_t* target, const std::uint8_t* source, std::size_t count);

}  // namespace platform
