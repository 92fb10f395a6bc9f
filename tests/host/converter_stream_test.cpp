// The converter's stream at the device rate: held values between bytes, the start-up fill, the
// latency bound, the repeat on an empty ring, and the two threads of the real device.

#include "host/common/converter_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "host/common/spsc_ring.h"

namespace {

using host::ConverterStream;
using platform::MsToTicks;
using platform::Ticks;

constexpr std::uint32_t kRate = 48000;
constexpr std::int16_t Level(std::uint8_t value) { return std::int16_t((int(value) - 0x80) * 256); }

// Consecutive runs of equal samples.
struct LevelRun {
  std::int16_t level;
  int count;
};
std::vector<LevelRun> Runs(const std::vector<std::int16_t>& samples) {
  std::vector<LevelRun> runs;
  for (std::int16_t s : samples) {
    if (runs.empty() || runs.back().level != s) runs.push_back({s, 0});
    ++runs.back().count;
  }
  return runs;
}

std::vector<std::int16_t> Pull(ConverterStream& stream, int count) {
  std::vector<std::int16_t> out(count);
  stream.Fill(out.data(), count);
  return out;
}

TEST(ConverterStreamTest, SilentAndIdleBeforeTheFirstByte) {
  ConverterStream stream(kRate, host::AudioFilter::None);
  stream.AdvanceTo(MsToTicks(500));
  EXPECT_FALSE(stream.Started());
  for (std::int16_t s : Pull(stream, 256)) EXPECT_EQ(s, 0);
}

TEST(ConverterStreamTest, HoldsEachValueUntilTheNextByte) {
  ConverterStream stream(kRate, host::AudioFilter::None);
  Ticks start = MsToTicks(100);
  stream.Byte(start, 0xFC);
  stream.Byte(start + MsToTicks(10), 0x10);
  stream.AdvanceTo(start + MsToTicks(30));
  const int target = kRate * ConverterStream::kTargetLatencyMs / 1000;
  std::vector<LevelRun> runs = Runs(Pull(stream, target + 480 + 400));
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].level, 0);  // the start-up fill: silence before the first byte
  EXPECT_EQ(runs[0].count, target);
  EXPECT_EQ(runs[1].level, Level(0xFC));
  EXPECT_NEAR(runs[1].count, 480, 3);  // 10 ms, within the ±0.5 % rate correction
  EXPECT_EQ(runs[2].level, Level(0x10));
  // The rest of the 20 ms, then an empty ring: the last value goes on, without a gap or click.
  runs = Runs(Pull(stream, 2000));
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].level, Level(0x10));
}

TEST(ConverterStreamTest, KeepsTheLatencyWithinItsBound) {
  ConverterStream stream(kRate, host::AudioFilter::None);
  stream.Byte(0, 0x90);
  stream.AdvanceTo(MsToTicks(2000));  // the device took nothing meanwhile
  stream.Byte(MsToTicks(2000), 0x40);
  std::vector<std::int16_t> samples = Pull(stream, 1000);
  stream.AdvanceTo(MsToTicks(2005));
  std::vector<std::int16_t> rest = Pull(stream, 8000);
  samples.insert(samples.end(), rest.begin(), rest.end());
  int first = 0;
  while (first < int(samples.size()) && samples[first] != Level(0x40)) ++first;
  ASSERT_LT(first, int(samples.size()));
  EXPECT_LE(first, int(kRate * ConverterStream::kMaxLatencyMs / 1000));
}

TEST(ConverterStreamTest, RefillsToTheTargetAfterRunningDry) {
  ConverterStream stream(kRate, host::AudioFilter::None);
  stream.Byte(0, 0xA0);
  Pull(stream, 4000);  // more than was there: the callback ran dry
  stream.Byte(MsToTicks(1), 0x60);
  stream.AdvanceTo(MsToTicks(2));
  std::vector<LevelRun> runs = Runs(Pull(stream, 4000));
  ASSERT_GE(runs.size(), 2u);
  const int target = kRate * ConverterStream::kTargetLatencyMs / 1000;
  EXPECT_EQ(runs[0].level, Level(0xA0));
  EXPECT_NEAR(runs[0].count, target + 48, 2);  // the refill, then 1 ms of the old value
  EXPECT_EQ(runs[1].level, Level(0x60));
}

// The machine thread producing while the audio thread pulls, as with a real device (checked for
// races by the ThreadSanitizer build).
TEST(ConverterStreamTest, ProducerAndConsumerThreads) {
  ConverterStream stream(kRate, host::AudioFilter::None);
  std::atomic<bool> done{false};
  std::thread consumer([&] {
    std::vector<std::int16_t> buffer(512);
    while (!done.load()) {
      stream.Fill(buffer.data(), int(buffer.size()));
      for (std::int16_t s : buffer) ASSERT_TRUE(s == 0 || s == Level(0x20) || s == Level(0xE0));
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 20000; ++i)
    stream.Byte(Ticks(i) * 149, (i / 8) % 2 ? std::uint8_t(0x20) : std::uint8_t(0xE0));
  done = true;
  consumer.join();
}

TEST(SpscRingTest, KeepsOrderAndCapacity) {
  host::SpscRing<int> ring(5);
  EXPECT_EQ(ring.Capacity(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(ring.Push(i));
  EXPECT_FALSE(ring.Push(8));
  EXPECT_EQ(ring.Size(), 8u);
  int value = -1;
  for (int i = 0; i < 8; ++i) {
    ASSERT_TRUE(ring.Pop(value));
    EXPECT_EQ(value, i);
  }
  EXPECT_FALSE(ring.Pop(value));
  EXPECT_TRUE(ring.Push(9));  // wraps around
  ASSERT_TRUE(ring.Pop(value));
  EXPECT_EQ(value, 9);
}

}  // namespace
