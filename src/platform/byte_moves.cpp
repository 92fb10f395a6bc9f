#include "platform/byte_moves.h"

#include <cstring>

namespace platform {
namespace {

constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
constexpr std::uint64_t kTopBits = 0x8080808080808080u;

}  // namespace

void FillChar(std::uint8_t* target, std::size_t count, std::uint8_t value) {
  const std::uint64_t eight = value * kEveryByte;
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) std::memcpy(target + i, &eight, 8);
  if (count & 4) {
    std::memcpy(target + i, &eight, 4);
    i += 4;
  }
  if (count & 2) {
    std::memcpy(target + i, &eight, 2);
    i += 2;
  }
  if (count & 1) target[i] = value;
}

std::size_t MoveLiterals(std::uint8_t* target, const std::uint8_t* source, std::size_t count) {
  std::size_t n = 0;
  // Eight at a time while none of them has both top bits set.
  for (std::uint64_t eight; n + 8 <= count; n += 8) {
    std::memcpy(&eight, source + n, 8);
    if (eight & (eight << 1) & kTopBits) break;
    std::memcpy(target + n, &eight, 8);
  }
  while (n < count && source[n] < 0xC0) {
    target[n] = source[n];
    ++n;
  }
  return n;
}

}  // namespace platform
