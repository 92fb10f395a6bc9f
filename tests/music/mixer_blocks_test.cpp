// The block mixer against a per-sample model of the mix step: for channel states that reach the
// end of a pass at every kind of moment (steps of 0, of a fraction, of more than a loop, loops of
// one byte, an end already passed), the bytes and the channels' states after any split of the
// samples into calls are those of mixing each sample on its own.

#include <gtest/gtest.h>

#include <random>

#include "support/music_machine.h"

namespace {

using music::ChannelState;
using music::sequencer;

// One output sample of the model: each channel steps, ends or restarts its pass, and adds the
// high byte of its byte times the volume.
std::uint8_t ModelSample(std::array<ChannelState, 4>& channels) {
  int accumulator = 0;
  for (ChannelState& channel : channels) {
    if (channel.data == nullptr) continue;
    std::uint32_t p = channel.position + channel.step;
    if ((p >> 8) >= channel.end) {
      if (channel.loopStart == 0) {
        channel.data = nullptr;
        continue;
      }
      channel.end = channel.loopEnd;
      p = (std::uint32_t(channel.loopStart) << 8) | (p & 0xFF);
    }
    channel.position = p;
    accumulator += (channel.data[p >> 8] * channel.volume) >> 8;
  }
  return std::uint8_t(accumulator + 128);
}

struct BlockCase {
  const char* name;
  std::uint16_t step, length, loopStart, loopEnd;
  std::uint32_t position;
};

class MixerBlocks : public testing::TestWithParam<BlockCase> {
 protected:
  void SetUp() override {
    support::ResetMusicMachine();
    sequencer.tickCountdown = 60'000;  // no tick within the samples
    std::mt19937 random(7);
    for (std::int8_t& byte : data) byte = std::int8_t(random());
  }

  std::vector<std::int8_t> data = std::vector<std::int8_t>(800);
};

TEST_P(MixerBlocks, MatchSampleBySampleMixing) {
  const BlockCase& c = GetParam();
  // Channel k plays the case with its step slowed by k sixteenths, so that the four reach
  // their ends at different samples; channel 4 stays silent.
  for (int k = 0; k < 3; ++k) {
    ChannelState& channel = sequencer.channels[std::size_t(k)];
    channel.data = data.data() + 100 * k;
    channel.step = std::uint16_t(c.step - c.step / 16 * k);
    channel.end = c.length;
    channel.loopStart = c.loopStart;
    channel.loopEnd = c.loopEnd;
    channel.position = c.position;
    channel.volume = std::uint8_t(64 - 20 * k);
  }
  std::array<ChannelState, 4> model = sequencer.channels;
  std::vector<std::uint8_t> expected(3000);
  for (std::uint8_t& byte : expected) byte = ModelSample(model);

  std::vector<std::uint8_t> mixed;
  for (std::size_t split : {1, 2, 7, 255, 256, 1000, 1479}) {
    const std::vector<std::uint8_t> part = support::RenderedSamples(split);
    mixed.insert(mixed.end(), part.begin(), part.end());
  }
  ASSERT_EQ(mixed, expected);
  for (int k = 0; k < 4; ++k) {
    const ChannelState& got = sequencer.channels[std::size_t(k)];
    const ChannelState& want = model[std::size_t(k)];
    EXPECT_EQ(got.data, want.data) << "channel " << k + 1;
    EXPECT_EQ(got.position, want.position) << "channel " << k + 1;
    EXPECT_EQ(got.end, want.end) << "channel " << k + 1;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, MixerBlocks,
                         testing::Values(BlockCase{"Unlooped", 0x010B, 400, 0, 0, 0},
                                         BlockCase{"Looped", 0x00C7, 300, 40, 260, 0},
                                         BlockCase{"OneByteLoop", 0x0100, 50, 49, 50, 0},
                                         BlockCase{"StepLongerThanLoop", 0xFFFF, 450, 3, 9, 0},
                                         BlockCase{"FractionOnly", 0x0011, 20, 5, 20, 0x0AF0},
                                         BlockCase{"StandingStill", 0x0000, 30, 0, 0, 0x0500},
                                         BlockCase{"StartsPastTheEnd", 0x0100, 10, 2, 8, 0x0C00},
                                         BlockCase{"EmptySample", 0x0100, 0, 0, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
