// The eight-at-a-time block operations against the plain byte loops they stand for: every count
// up to a few groups, at every alignment, with the bytes around the target checked untouched and,
// for the literal copy, a run marker (C0h … FFh) at every position of the stretch.

#include "platform/runtime/byte_moves.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::size_t kMaxCount = 40;
constexpr std::size_t kGuard = 16;

Bytes PlainFill(Bytes target, std::size_t at, std::size_t count, std::uint8_t value) {
  for (std::size_t i = 0; i < count; ++i) target[at + i] = value;
  return target;
}

std::size_t PlainMoveLiterals(std::uint8_t* target, const std::uint8_t* source, std::size_t count) {
  std::size_t n = 0;
  for (; n < count && source[n] < 0xC0; ++n) target[n] = source[n];
  return n;
}

Bytes Noise(std::size_t size, std::uint32_t seed, std::uint8_t below) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (std::uint8_t& byte : bytes) byte = std::uint8_t(random() % below);
  return bytes;
}

TEST(FillChar, StoresExactlyTheCountAtEveryAlignment) {
  for (std::size_t at = kGuard; at < kGuard + 8; ++at) {
    for (std::size_t count = 0; count <= kMaxCount; ++count) {
      const Bytes before = Noise(at + kMaxCount + kGuard, std::uint32_t(count), 255);
      Bytes filled = before;
      platform::FillChar(filled.data() + at, count, 0xA5);
      EXPECT_EQ(filled, PlainFill(before, at, count, 0xA5)) << "at " << at << " count " << count;
    }
  }
}

TEST(MoveLiterals, StopsBeforeTheFirstRunMarker) {
  for (std::size_t at = 0; at < 8; ++at) {
    for (std::size_t count = 0; count <= kMaxCount; ++count) {
      // The marker at every place of the stretch, and none at all (marker == count).
      for (std::size_t marker = 0; marker <= count; ++marker) {
        Bytes source = Noise(at + kMaxCount + 8, std::uint32_t(marker), 0xC0);
        if (marker < count) source[at + marker] = std::uint8_t(0xC0 + marker % 0x40);
        const Bytes target = Noise(kGuard + kMaxCount + kGuard, std::uint32_t(count), 255);
        Bytes fast = target, plain = target;
        const std::size_t moved =
            platform::MoveLiterals(fast.data() + kGuard, source.data() + at, count);
        const std::size_t expected =
            PlainMoveLiterals(plain.data() + kGuard, source.data() + at, count);
        ASSERT_EQ(moved, expected) << "at " << at << " count " << count << " marker " << marker;
        ASSERT_EQ(moved, marker);
        ASSERT_EQ(fast, plain) << "at " << at << " count " << count << " marker " << marker;
      }
    }
  }
}

// Bytes of 80h … BFh or 40h … 7Fh have one of the two top bits: literals all the same.
TEST(MoveLiterals, BytesWithOneTopBitAreLiterals) {
  Bytes source(32);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = std::uint8_t(i % 2 ? 0xBF : 0x7F);
  Bytes target(32);
  EXPECT_EQ(platform::MoveLiterals(target.data(), source.data(), source.size()), source.size());
  EXPECT_EQ(target, source);
}

}  // namespace
