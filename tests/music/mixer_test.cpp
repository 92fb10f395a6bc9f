// The mixer on channel states set up by hand: silence, the extremes, volume scaling, fractional
// steps, loops and the end of an unlooped sample.

#include <gtest/gtest.h>

#include "support/music_machine.h"

namespace {

using music::sequencer;

class MixerTest : public testing::Test {
 protected:
  void SetUp() override {
    support::ResetMusicMachine();
    // No tick within these tests' samples.
    sequencer.tickCountdown = 60'000;
    for (music::ChannelState& channel : sequencer.channels) channel.volume = 64;
  }

  // Channel 1 plays `data` from its start.
  music::ChannelState& Play(const std::vector<std::int8_t>& data, std::uint16_t step,
                            std::uint16_t loopStart = 0, std::uint16_t loopEnd = 0) {
    music::ChannelState& channel = sequencer.channels[0];
    channel.data = data.data();
    channel.step = step;
    channel.end = std::uint16_t(data.size());
    channel.loopStart = loopStart;
    channel.loopEnd = loopEnd;
    return channel;
  }
};

TEST_F(MixerTest, SilentChannelsGive128) {
  EXPECT_EQ(support::RenderedSamples(100), std::vector<std::uint8_t>(100, 128));
}

struct LevelCase {
  std::int8_t value;
  std::uint8_t volume;
  int channels;
  std::uint8_t expected;
};

class MixerLevel : public MixerTest, public testing::WithParamInterface<LevelCase> {};

TEST_P(MixerLevel, OutputIsHighBytesOfProductsPlus128) {
  const LevelCase& c = GetParam();
  const std::vector<std::int8_t> constant(1000, c.value);
  for (int i = 0; i < c.channels; ++i) {
    music::ChannelState& channel = sequencer.channels[std::size_t(i)];
    channel.data = constant.data();
    channel.step = 0x100;
    channel.end = 1000;
    channel.volume = c.volume;
  }
  EXPECT_EQ(support::RenderedSamples(3), std::vector<std::uint8_t>(3, c.expected));
}

INSTANTIATE_TEST_SUITE_P(Levels, MixerLevel,
                         testing::Values(LevelCase{-128, 64, 4, 0}, LevelCase{127, 64, 4, 252},
                                         LevelCase{127, 64, 1, 159}, LevelCase{-128, 64, 1, 96},
                                         LevelCase{100, 32, 2, 128 + 2 * 12},
                                         LevelCase{-1, 1, 3, 128 - 3},  // arithmetic shift
                                         LevelCase{1, 64, 4, 128}, LevelCase{90, 0, 4, 128}));

TEST_F(MixerTest, WholeStepReadsFromSecondByteThenEndsUnloopedSample) {
  std::vector<std::int8_t> data(20);
  for (int i = 0; i < 20; ++i) data[std::size_t(i)] = std::int8_t(4 * i);  // 4i × 64 >> 8 = i
  music::ChannelState& channel = Play(data, 0x100);
  std::vector<std::uint8_t> expected;
  for (int i = 1; i < 20; ++i) expected.push_back(std::uint8_t(128 + i));
  expected.insert(expected.end(), 30, 128);
  EXPECT_EQ(support::RenderedSamples(expected.size()), expected);
  EXPECT_EQ(channel.data, nullptr);
}

TEST_F(MixerTest, LoopedSamplePlaysOnceThenLoopsOverAndOver) {
  std::vector<std::int8_t> data(20);
  for (int i = 0; i < 20; ++i) data[std::size_t(i)] = std::int8_t(4 * i);
  Play(data, 0x100, 12, 16);
  std::vector<std::uint8_t> expected;
  for (int i = 1; i < 20; ++i) expected.push_back(std::uint8_t(128 + i));
  for (int pass = 0; pass < 3; ++pass) {
    for (int i = 12; i < 16; ++i) expected.push_back(std::uint8_t(128 + i));
  }
  EXPECT_EQ(support::RenderedSamples(expected.size()), expected);
}

TEST_F(MixerTest, FractionalStepCarriesIntoPosition) {
  std::vector<std::int8_t> data(10);
  for (int i = 0; i < 10; ++i) data[std::size_t(i)] = std::int8_t(4 * i);
  music::ChannelState& channel = Play(data, 0x0080);
  EXPECT_EQ(support::RenderedSamples(6), (std::vector<std::uint8_t>{128, 129, 129, 130, 130, 131}));
  EXPECT_EQ(channel.position, 3u << 8);  // byte 3, fraction 0
}

TEST_F(MixerTest, StepPastTheEndDropsTheRestAndRestartsAtLoopStart) {
  std::vector<std::int8_t> data(10);
  for (int i = 0; i < 10; ++i) data[std::size_t(i)] = std::int8_t(4 * i);
  Play(data, 0x0300, 2, 10);
  EXPECT_EQ(support::RenderedSamples(8),
            (std::vector<std::uint8_t>{131, 134, 137, 130, 133, 136, 130, 133}));
}

TEST_F(MixerTest, FractionSurvivesTheLoopRestart) {
  std::vector<std::int8_t> data(10);
  for (int i = 0; i < 10; ++i) data[std::size_t(i)] = std::int8_t(4 * i);
  music::ChannelState& channel = Play(data, 0x0380, 2, 10);
  EXPECT_EQ(support::RenderedSamples(3), (std::vector<std::uint8_t>{131, 135, 130}));
  EXPECT_EQ(channel.position, 0x0280u);  // byte 2 with the half byte that was past the end
  EXPECT_EQ(support::RenderedSamples(3), (std::vector<std::uint8_t>{134, 137, 130}));
}

TEST_F(MixerTest, LargestStepStaysInsideTheSample) {
  std::vector<std::int8_t> data(300, 8);
  Play(data, 0xFFFF, 1, 300);
  const std::vector<std::uint8_t> out = support::RenderedSamples(1000);
  EXPECT_EQ(out, std::vector<std::uint8_t>(1000, 130));
}

TEST_F(MixerTest, ChannelsAreSummed) {
  std::vector<std::int8_t> a(100, 40), b(100, -80);
  Play(a, 0x100);
  music::ChannelState& second = sequencer.channels[2];
  second.data = b.data();
  second.step = 0x100;
  second.end = 100;
  second.volume = 32;
  EXPECT_EQ(support::RenderedSamples(1)[0], 128 + 10 - 10);
}

}  // namespace
