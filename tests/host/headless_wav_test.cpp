// The WAV recorder: the header, one sample per byte of a steady stream, silence for the gaps,
// and the recording of a headless run.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/common/wav_writer.h"
#include "platform/pc/ports.h"
#include "support/run_script.h"

namespace {

using platform::Ticks;
using support::Bytes;

std::uint32_t Le(const Bytes& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + i];
  return value;
}

Bytes Samples(const Bytes& wav) {
  const std::uint32_t size = Le(wav, 40, 4);
  return Bytes(wav.begin() + 44, wav.begin() + 44 + size);
}

void ExpectHeader(const Bytes& wav) {
  ASSERT_GE(wav.size(), 44u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(Le(wav, 16, 4), 16u);
  EXPECT_EQ(Le(wav, 20, 2), 1u);     // PCM
  EXPECT_EQ(Le(wav, 22, 2), 1u);     // mono
  EXPECT_EQ(Le(wav, 24, 4), 8008u);  // samples per second
  EXPECT_EQ(Le(wav, 28, 4), 8008u);  // bytes per second
  EXPECT_EQ(Le(wav, 32, 2), 1u);
  EXPECT_EQ(Le(wav, 34, 2), 8u);
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  const std::uint32_t data = Le(wav, 40, 4);
  EXPECT_EQ(Le(wav, 4, 4), 36 + data + (data & 1));
  EXPECT_EQ(wav.size(), 44 + data + (data & 1));
}

class WavWriterTest : public ::testing::Test {
 protected:
  Bytes Written() {
    std::ifstream file(path_, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  void TearDown() override { std::filesystem::remove(path_); }
  std::filesystem::path path_ = std::filesystem::temp_directory_path() /
                                ("diskmag-wav-test-" + std::to_string(::getpid()) + ".wav");
};

TEST_F(WavWriterTest, SteadyBytesGapAndTrailingSilence) {
  Bytes expected;
  Ticks t = 5;
  {
    host::WavWriter wav(path_);
    for (std::uint8_t v = 0; v < 10; ++v, t += 149) {  // the music's 8,007.9 bytes a second
      wav.Byte(t, v);
      expected.push_back(v);
    }
    t += platform::kPitHz - 149;  // one second after the last byte
    expected.insert(expected.end(), 8007, 0x80);
    for (std::uint8_t v = 10; v < 13; ++v, t += 149) {
      wav.Byte(t, v);
      expected.push_back(v);
    }
    wav.Finish(t - 149 + 10 * 149);  // ten sample periods after the last byte
    expected.insert(expected.end(), 9, 0x80);
  }
  const Bytes file = Written();
  ExpectHeader(file);
  EXPECT_EQ(Samples(file), expected);
}

TEST_F(WavWriterTest, SilenceBeforeTheFirstByteAndNothingAfterFinish) {
  {
    host::WavWriter wav(path_);
    wav.Byte(platform::kPitHz, 0x11);  // one second in
    wav.Finish(platform::kPitHz + 1);
    wav.Byte(2 * Ticks(platform::kPitHz), 0x22);
  }
  const Bytes samples = Samples(Written());
  ASSERT_EQ(samples.size(), 8009u);
  EXPECT_EQ(std::count(samples.begin(), samples.end() - 1, 0x80), 8008);
  EXPECT_EQ(samples.back(), 0x11);
}

TEST_F(WavWriterTest, CannotCreateThrows) {
  EXPECT_THROW(host::WavWriter("/nonexistent-folder/x.wav"), std::runtime_error);
}

TEST(HeadlessWav, RecordsTheDirectOutputBytesOfARun) {
  support::MountTestDisk({});
  const support::ScriptRun run = support::RunScript(
      {}, "",
      [] {
        for (std::uint8_t v : {0x01, 0x02, 0x03}) {
          platform::PortOut(0x22C, 0x10);
          platform::PortOut(0x22C, v);
          platform::WaitTicks(147);
        }
        platform::WaitTicks(platform::kPitHz / 2);  // half a second of silence
      },
      support::Wav::Record);
  EXPECT_EQ(run.exitCode, 0);
  ExpectHeader(run.wav);
  const Bytes samples = Samples(run.wav);
  ASSERT_GE(samples.size(), 3u + 4000u);
  EXPECT_EQ(samples[0], 0x01);
  EXPECT_EQ(samples[1], 0x02);
  EXPECT_EQ(samples[2], 0x03);
  EXPECT_EQ(std::count(samples.begin() + 3, samples.end(), 0x80),
            std::ptrdiff_t(samples.size() - 3));
  EXPECT_LE(samples.size(), 3u + 4005u);
}

}  // namespace
