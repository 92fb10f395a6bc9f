// The eight-at-a-time block operations against the plain byte loops they stand for: every count
// up to a few groups, at every alignment, with the bytes around the target checked untouched and,
// for the literal copy, a run marker (C0h … FFh) at every position of the stretch; the decoding
// of run-length data into a line against its plain loop.

#include "platform/runtime/byte_moves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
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

// The plain loop DecodePcxWithin stands for.
const std::uint8_t* PlainDecodePcxWithin(std::uint8_t*& target, const std::uint8_t* targetEnd,
                                         const std::uint8_t* source,
                                         const std::uint8_t* sourceEnd) {
  while (sourceEnd - source >= 2) {
    const bool run = source[0] >= 0xC0;
    const std::ptrdiff_t n = run ? source[0] - 0xC0 : 1;
    if (targetEnd - target <= n) break;
    for (std::ptrdiff_t i = 0; i < n; ++i) target[i] = run ? source[1] : source[0];
    target += n;
    source += run ? 2 : 1;
  }
  return source;
}

// Data of literals and runs (short and long, of zero and of one) decoded into a line of every
// length up to a few groups from data of every length: the same bytes taken, the same bytes
// stored, and nothing touched more than seven bytes past the line's end.
TEST(DecodePcxWithin, DoesWhatThePlainLoopDoes) {
  for (std::uint32_t seed = 0; seed < 40; ++seed) {
    std::mt19937 random(seed);
    Bytes data(kMaxCount);
    for (std::uint8_t& byte : data) {
      const std::uint32_t pick = random() % 8;
      byte = pick < 5 ? std::uint8_t(random() % 0xC0) : std::uint8_t(0xC0 + random() % (pick * 3));
    }
    for (std::size_t sourceCount = 0; sourceCount <= kMaxCount; ++sourceCount) {
      for (std::size_t lineCount = 0; lineCount <= kMaxCount; ++lineCount) {
        const Bytes before = Noise(kGuard + kMaxCount + 8 + kGuard, seed, 255);
        Bytes fast = before, plain = before;
        std::uint8_t* fastTarget = fast.data() + kGuard;
        std::uint8_t* plainTarget = plain.data() + kGuard;
        const std::uint8_t* fastEnd = platform::DecodePcxWithin(
            fastTarget, fastTarget + lineCount, data.data(), data.data() + sourceCount);
        const std::uint8_t* plainEnd = PlainDecodePcxWithin(plainTarget, plainTarget + lineCount,
                                                            data.data(), data.data() + sourceCount);
        const std::string where = "seed " + std::to_string(seed) + " source " +
                                  std::to_string(sourceCount) + " line " +
                                  std::to_string(lineCount);
        ASSERT_EQ(fastEnd - data.data(), plainEnd - data.data()) << where;
        ASSERT_EQ(fastTarget - fast.data(), plainTarget - plain.data()) << where;
        const std::size_t stored = std::size_t(plainTarget - plain.data());
        ASSERT_TRUE(std::equal(fast.begin(), fast.begin() + std::ptrdiff_t(stored), plain.begin()))
            << where;
        const std::size_t reach = kGuard + lineCount + 7;
        ASSERT_TRUE(std::equal(fast.begin() + std::ptrdiff_t(reach), fast.end(),
                               plain.begin() + std::ptrdiff_t(reach)))
            << where;
      }
    }
  }
}

}  // namespace
