#pragma once
// Block operations on program buffers, done on the host eight bytes at a time: the run-time's
// FillChar, and the copy of a stretch of literal bytes of run-length data (PCX data, where a
// byte of C0h or above starts a run). Each does exactly what the plain byte loop in its comment
// does. Inline, as decoders call them for every run and stretch.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform {

// for (i = 0; i < count; ++i) target[i] = value;
// A single byte (the commonest run of PCX data: every byte of C0h or above is stored as a run of
// one) is stored as it is; other short counts take two stores that overlap in the middle, longer
// ones groups of eight and a last group that ends at the count.
inline void FillChar(std::uint8_t* target, std::size_t count, std::uint8_t value) {
  if (count <= 1) {
    if (count == 1) *target = value;
    return;
  }
  const std::uint64_t eight = value * 0x0101010101010101u;
  if (count >= 8) {
    for (std::size_t i = 0; i + 8 < count; i += 8) std::memcpy(target + i, &eight, 8);
    std::memcpy(target + count - 8, &eight, 8);
  } else if (count >= 4) {
    std::memcpy(target, &eight, 4);
    std::memcpy(target + count - 4, &eight, 4);
  } else {
    std::memcpy(target, &eight, 2);
    std::memcpy(target + count - 2, &eight, 2);
  }
}

// for (n = 0; n < count && source[n] < 0xC0; ++n) target[n] = source[n]; return n;
inline std::size_t MoveLiterals(std::uint8_t* target, const std::uint8_t* source,
                                std::size_t count) {
  std::size_t n = 0;
  // Eight at a time while none of them has both top bits set.
  for (std::uint64_t eight; n + 8 <= count; n += 8) {
    std::memcpy(&eight, source + n, 8);
    if (eight & (eight << 1) & 0x8080808080808080u) break;
    std::memcpy(target + n, &eight, 8);
  }
  while (n < count && source[n] < 0xC0) {
    target[n] = source[n];
    ++n;
  }
  return n;
}

}  // namespace platform
