#pragma once
// Block operations on program buffers, done on the host eight bytes at a time: the run-time's
// FillChar, the copy of a stretch of literal bytes of run-length data (PCX data, where a byte of
// C0h or above starts a run), and the decoding of such data while it fits a line. Each does
// exactly what the plain byte loop in its comment does. Inline, as decoders call them for every
// run and stretch.

#include <algorithm>
#include <bit>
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

// How many of the eight bytes read from memory, in their order there, come before the first
// that starts a run (both top bits set): 8 when none does.
inline int LeadingLiterals(std::uint64_t eight) {
  const std::uint64_t runStarts = eight & (eight << 1) & 0x8080808080808080u;
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(runStarts) / 8;
  return std::countl_zero(runStarts) / 8;
}

// while (sourceEnd - source >= 2) {
//   n = source[0] >= 0xC0 ? source[0] - 0xC0 : 1;   // a run of n copies of source[1], or a literal
//   if (targetEnd - target <= n) break;              // what it stores must end before targetEnd
//   store them at target; target += n; source += source[0] >= 0xC0 ? 2 : 1;
// }
// return source;
// Literals go eight at a time: up to seven bytes past the last one stored, and so up to seven
// past targetEnd, may be overwritten, and the caller's buffer must reach that far.
inline const std::uint8_t* DecodePcxWithin(std::uint8_t*& target, const std::uint8_t* targetEnd,
                                           const std::uint8_t* source,
                                           const std::uint8_t* sourceEnd) {
  std::uint8_t* out = target;
  while (sourceEnd - source >= 2) {
    const std::uint8_t code = source[0];
    if (code >= 0xC0) {
      const std::ptrdiff_t count = code - 0xC0;
      if (targetEnd - out <= count) break;
      FillChar(out, std::size_t(count), source[1]);
      out += count;
      source += 2;
      continue;
    }
    const std::ptrdiff_t room = std::min(sourceEnd - source, targetEnd - out) - 1;
    if (room < 1) break;
    std::ptrdiff_t literals = 1;
    if (sourceEnd - source >= 8) {
      std::uint64_t eight;
      std::memcpy(&eight, source, 8);
      std::memcpy(out, &eight, 8);
      literals = std::min<std::ptrdiff_t>(LeadingLiterals(eight), room);
    } else {
      *out = code;
    }
    out += literals;
    source += literals;
  }
  target = out;
  return source;
}

}  // namespace platform
