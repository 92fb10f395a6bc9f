// The MOD loader against modules built in code: layouts, pattern counts, the sample walk, loops,
// truncated files and the two refusals, each checked for what it leaves held on the heap.

#include "music/mod_loader.h"

#include <gtest/gtest.h>

#include "platform/runtime/dos_files.h"
#include "platform/runtime/heap.h"
#include "support/mod_fixture.h"
#include "support/music_machine.h"

namespace {

using fixtures::BuildMod;
using fixtures::ModModule;
using fixtures::ModPattern;
using fixtures::ModSample;
using support::Bytes;
using support::ResetMusicMachine;

std::uint8_t LoadFile(const Bytes& file, std::uint32_t memoryKb = 400) {
  platform::MachineConfig config;
  config.memoryKb = memoryKb;
  ResetMusicMachine({{"song.mod", file}}, config);
  return music::LoadModule("song.mod");
}

ModSample Filled(std::uint16_t bytes, std::int8_t value) {
  ModSample sample;
  sample.data.assign(bytes, value);
  return sample;
}

// A module of `patterns` patterns (orders 0 … patterns − 1) whose pattern p holds period p + 1
// in its first cell, and whose samples are given.
ModModule Module(int headers, const char* signature, int patterns, std::vector<ModSample> samples) {
  ModModule module;
  module.sampleHeaders = headers;
  module.signature = signature;
  module.samples = std::move(samples);
  module.songLength = std::uint8_t(patterns);
  module.patterns.resize(std::size_t(patterns));
  for (int p = 0; p < patterns; ++p) {
    module.orders[std::size_t(p)] = std::uint8_t(p);
    module.patterns[std::size_t(p)].At(0, 1).period = std::uint16_t(p + 1);
  }
  return module;
}

std::uint16_t FirstPeriod(int pattern) {
  const std::uint8_t* cell = music::song.patterns[std::size_t(pattern)];
  return std::uint16_t(((cell[0] & 0x0F) << 8) | cell[1]);
}

struct LayoutCase {
  const char* name;
  int headersWritten;
  const char* signature;
  std::uint8_t expectedSampleCount;
};

class LoaderLayout : public testing::TestWithParam<LayoutCase> {};

// The file is written in the layout the signature selects, so that it reads back whole.
TEST_P(LoaderLayout, SignatureSelectsLayout) {
  const LayoutCase& c = GetParam();
  ModModule module = Module(c.headersWritten, c.signature, 3, {Filled(40, 7), Filled(20, -3)});
  module.songLength = 2;
  ASSERT_EQ(LoadFile(BuildMod(module)), 0);
  EXPECT_EQ(music::song.sampleCount, c.expectedSampleCount);
  EXPECT_EQ(music::song.songLength, 2);
  EXPECT_EQ(music::CountPatterns(), 3);
  EXPECT_EQ(music::song.orderTable[2], 2);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(FirstPeriod(p), p + 1);
  EXPECT_EQ(music::song.patterns[3], nullptr);
  EXPECT_EQ(music::song.sampleInfo[1].length, 40);
  EXPECT_EQ(music::song.sampleInfo[1].data[39], 7);
  EXPECT_EQ(music::song.sampleInfo[2].data[0], -3);
}

INSTANTIATE_TEST_SUITE_P(Signatures, LoaderLayout,
                         testing::Values(LayoutCase{"MK", 31, "M.K.", 31},
                                         LayoutCase{"FLT4", 31, "FLT4", 31},
                                         LayoutCase{"FLT8", 31, "FLT8", 31},
                                         LayoutCase{"NoSignature", 15, "", 15}),
                         [](const auto& info) { return std::string(info.param.name); });

// M!K! and 4CHN do not begin with "M." or "FL": the file is read in the 15-sample layout.
TEST(LoaderLayoutTest, OtherSignaturesGiveFifteenSamples) {
  for (const char* signature : {"M!K!", "4CHN", "M&K!", "FEST"}) {
    ModModule module = Module(31, signature, 1, {});
    ASSERT_EQ(LoadFile(BuildMod(module)), 0) << signature;
    EXPECT_EQ(music::song.sampleCount, 15) << signature;
  }
}

TEST(LoaderLayoutTest, HighestOrderGivesPatternCountAndDataOffset) {
  for (int headers : {31, 15}) {
    ModModule module = Module(headers, "M.K.", 6, {Filled(16, 0)});
    module.orders = {};
    module.orders[0] = 5;  // the highest entry; patterns 0 … 4 are never played
    module.orders[1] = 2;
    Bytes file = BuildMod(module);
    const std::uint32_t dataOffset = headers == 31 ? 7228 : 600 + 6144;
    ASSERT_EQ(fixtures::SampleDataOffset(module), dataOffset);
    for (int i = 0; i < 16; ++i) file[dataOffset + std::uint32_t(i)] = std::uint8_t(i + 1);
    ASSERT_EQ(LoadFile(file), 0);
    EXPECT_EQ(music::CountPatterns(), 6);
    EXPECT_EQ(FirstPeriod(5), 6);
    EXPECT_EQ(music::song.sampleInfo[1].data[0], 1);
    EXPECT_EQ(music::song.sampleInfo[1].data[15], 16);
  }
}

struct SampleCase {
  const char* name;
  std::uint16_t lengthWords;
  std::uint8_t volumeByte;
  std::uint16_t loopStartWords;
  std::uint16_t loopLengthWords;
  bool kept;
  std::uint16_t length;
  std::uint8_t volume;
  std::uint16_t loopStart;
  std::uint16_t loopEnd;
};

class LoaderSample : public testing::TestWithParam<SampleCase> {};

// The case's sample is followed by a marker sample, which must get its own bytes: the data
// position moved on by what the header said.
TEST_P(LoaderSample, HeaderGivesSampleInfo) {
  const SampleCase& c = GetParam();
  ModSample sample;
  sample.lengthWords = c.lengthWords;
  for (std::uint32_t i = 0; i < 2u * c.lengthWords; ++i)
    sample.data.push_back(std::int8_t(i % 100));
  sample.volume = c.volumeByte;
  sample.loopStartWords = c.loopStartWords;
  sample.loopLengthWords = c.loopLengthWords;
  ASSERT_EQ(LoadFile(BuildMod(Module(31, "M.K.", 1, {sample, Filled(50, 0x55)}))), 0);

  const music::SampleInfo& info = music::song.sampleInfo[1];
  EXPECT_EQ(info.data != nullptr, c.kept);
  EXPECT_EQ(info.volume, c.volume);
  if (c.kept) {
    EXPECT_EQ(info.length, c.length);
    EXPECT_EQ(info.loopStart, c.loopStart);
    EXPECT_EQ(info.loopEnd, c.loopEnd);
    EXPECT_EQ(info.data[info.length - 1], std::int8_t((info.length - 1) % 100));
  }
  const music::SampleInfo& marker = music::song.sampleInfo[2];
  ASSERT_NE(marker.data, nullptr);
  EXPECT_EQ(marker.length, 50);
  EXPECT_EQ(marker.data[0], 0x55);
  EXPECT_EQ(marker.data[49], 0x55);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, LoaderSample,
    testing::Values(
        SampleCase{"Empty", 0, 64, 0, 1, false, 0, 0, 0, 0},
        SampleCase{"OneWord", 1, 64, 0, 1, false, 0, 0, 0, 0},
        SampleCase{"TwoWords", 2, 64, 0, 1, false, 0, 0, 0, 0},
        SampleCase{"ThreeWords", 3, 64, 0, 1, true, 6, 64, 0, 6},
        SampleCase{"NoLoopOneWord", 100, 40, 0, 1, true, 200, 40, 0, 200},
        SampleCase{"LoopFromZero", 600, 64, 0, 500, true, 1200, 64, 1, 1000},
        SampleCase{"LoopInside", 600, 64, 100, 50, true, 1200, 64, 200, 300},
        SampleCase{"LoopCutAtEnd", 600, 64, 500, 400, true, 1200, 64, 1000, 1200},
        SampleCase{"LoopEndBelowTen", 600, 64, 2, 2, true, 1200, 64, 0, 1200},
        SampleCase{"LoopEndTen", 600, 64, 2, 3, true, 1200, 64, 4, 10},
        SampleCase{"LoopStartAtEnd", 600, 64, 600, 10, true, 1200, 64, 0, 1200},
        SampleCase{"LoopStartPastEnd", 600, 64, 9000, 10, true, 1200, 64, 0, 1200},
        SampleCase{"VolumeCapped", 100, 200, 0, 1, true, 200, 64, 0, 200},
        SampleCase{"VolumeSixtyFive", 100, 65, 0, 1, true, 200, 64, 0, 200},
        SampleCase{"LongestHeld", 32759, 64, 0, 32759, true, 65518, 64, 1, 65518},
        SampleCase{"LongestInTheHeader", 32767, 64, 0, 32767, true, 65518, 64, 1, 65518},
        SampleCase{"LongerThanABlock", 40000, 64, 30000, 10000, true, 65518, 64, 60000, 65518}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoaderWalkTest, FifteenSampleLayoutReadsSixteenthHeaderWhenOrderByteIsOne) {
  ModModule module = Module(15, "", 1, {});
  for (int n = 1; n <= 15; ++n) module.samples.push_back(Filled(10, std::int8_t(n)));
  // The sixteenth header lies over order bytes 20 … 49: length at 492 (orders 20, 21), volume
  // at 495 (order 23), loop start at 496 and loop length at 498 (its low byte 499, order 27).
  module.orders[21] = 8;
  module.orders[23] = 8;
  module.orders[27] = 1;
  module.patterns.resize(9);
  Bytes file = BuildMod(module);
  for (int i = 0; i < 16; ++i) file.push_back(0x44);
  ASSERT_EQ(LoadFile(file), 0);
  const music::SampleInfo& sixteenth = music::song.sampleInfo[16];
  ASSERT_NE(sixteenth.data, nullptr);
  EXPECT_EQ(sixteenth.length, 16);
  EXPECT_EQ(sixteenth.volume, 8);
  EXPECT_EQ(sixteenth.data[0], 0x44);
  EXPECT_EQ(sixteenth.data[15], 0x44);
  EXPECT_EQ(music::song.sampleInfo[15].data[9], 15);
  EXPECT_EQ(music::song.sampleInfo[17].data, nullptr);

  module.orders[27] = 2;
  ASSERT_EQ(LoadFile(BuildMod(module)), 0);
  EXPECT_EQ(music::song.sampleInfo[16].data, nullptr);
}

TEST(LoaderWalkTest, ThirtyOneSampleLayoutReadsNoMoreThanThirtyOneHeaders) {
  ModModule module = Module(31, "M.K.", 2, {});
  for (int n = 1; n <= 31; ++n) module.samples.push_back(Filled(8, std::int8_t(n)));
  module.orders[27] = 1;  // the low byte of a 32nd header's loop length
  ASSERT_EQ(LoadFile(BuildMod(module)), 0);
  EXPECT_EQ(music::song.sampleInfo[31].data[7], 31);
  // headerBlock, 31 samples and two patterns.
  EXPECT_EQ(platform::GetHeapStats().blocksInUse, 1u + 31u + 2u);
}

TEST(LoaderTruncatedTest, FileEndingInsideLastSampleLoadsWithZeros) {
  Bytes file = BuildMod(Module(31, "M.K.", 1, {Filled(100, 9), Filled(100, 11)}));
  file.resize(file.size() - 60);
  ASSERT_EQ(LoadFile(file), 0);
  const music::SampleInfo& last = music::song.sampleInfo[2];
  EXPECT_EQ(last.length, 100);
  EXPECT_EQ(last.data[39], 11);
  EXPECT_EQ(last.data[40], 0);
  EXPECT_EQ(last.data[99], 0);
  EXPECT_EQ(platform::IOResult(), 0);
}

TEST(LoaderTruncatedTest, FileEndingInsidePatternsLoadsWithEmptyCells) {
  Bytes file = BuildMod(Module(31, "M.K.", 3, {Filled(100, 9)}));
  file.resize(1084 + 1024 + 512);
  ASSERT_EQ(LoadFile(file), 0);
  EXPECT_EQ(FirstPeriod(0), 1);
  EXPECT_EQ(FirstPeriod(1), 2);
  EXPECT_EQ(music::song.patterns[1][1023], 0);
  EXPECT_EQ(FirstPeriod(2), 0);
  EXPECT_EQ(music::song.sampleInfo[1].data[0], 0);
  EXPECT_EQ(platform::IOResult(), 0);
}

TEST(LoaderTruncatedTest, FileTooShortForSignatureTakesFifteenSampleLayout) {
  for (std::size_t size : {std::size_t(0), std::size_t(500), std::size_t(1081)}) {
    Bytes file = BuildMod(Module(31, "M.K.", 1, {}));
    file[1080] = 'M';
    file.resize(size);
    ASSERT_EQ(LoadFile(file), 0) << size;
    EXPECT_EQ(music::song.sampleCount, 15) << size;
    EXPECT_EQ(music::CountPatterns(), 1) << size;
    EXPECT_EQ(platform::IOResult(), 0) << size;
  }
}

TEST(LoaderTruncatedTest, OrderBytesOfHundredTwentyEightOrMoreHoldOnlyTheTableSlots) {
  ModModule module = Module(31, "M.K.", 1, {Filled(20, 5)});
  module.orders[1] = 200;
  Bytes file = BuildMod(module);
  // The sample data lie behind 201 patterns, which the file does not hold.
  ASSERT_EQ(LoadFile(file), 0);
  EXPECT_EQ(music::CountPatterns(), 201);
  for (int p = 0; p < music::kPatternSlots; ++p)
    ASSERT_NE(music::song.patterns[std::size_t(p)], nullptr);
  EXPECT_EQ(music::song.sampleInfo[1].data[0], 0);
}

TEST(LoaderFailureTest, MissingFileGivesOneAndHoldsNothing) {
  ResetMusicMachine({});
  EXPECT_EQ(music::LoadModule("mod1.mod"), 1);
  EXPECT_EQ(platform::GetHeapStats().blocksInUse, 0u);
  EXPECT_EQ(music::song.headerBlock, nullptr);
  EXPECT_EQ(platform::IOResult(), 0);
}

// Each case sets a budget and builds a module that fails one of the three memory tests.
struct MemoryCase {
  const char* name;
  Bytes (*file)(std::uint32_t freeBytes);
};

class LoaderMemory : public testing::TestWithParam<MemoryCase> {};

TEST_P(LoaderMemory, ShortageGivesTwoAndHoldsNothing) {
  ResetMusicMachine({}, platform::MachineConfig{.memoryKb = 64});
  const std::uint32_t freeBytes = platform::MemAvail();
  ASSERT_EQ(LoadFile(GetParam().file(freeBytes), 64), 2);
  EXPECT_EQ(platform::GetHeapStats().blocksInUse, 0u);
  EXPECT_EQ(platform::GetHeapStats().wrongSizeFrees, 0u);
  EXPECT_EQ(music::song.headerBlock, nullptr);
  for (const music::SampleInfo& info : music::song.sampleInfo) EXPECT_EQ(info.data, nullptr);
  for (const std::uint8_t* pattern : music::song.patterns) EXPECT_EQ(pattern, nullptr);
  EXPECT_EQ(platform::IOResult(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Shortages, LoaderMemory,
    testing::Values(
        // File size + 10,240 one byte more than the free memory.
        MemoryCase{"FileSize",
                   [](std::uint32_t freeBytes) {
                     Bytes file = BuildMod(Module(31, "M.K.", 1, {Filled(100, 1)}));
                     file.resize(freeBytes - 10'240 + 1);
                     return file;
                   }},
        // A header that claims more than the memory left after headerBlock (the file is short).
        MemoryCase{"Sample",
                   [](std::uint32_t freeBytes) {
                     ModSample big = Filled(100, 1);
                     big.lengthWords = std::uint16_t((freeBytes - 4096) / 2);
                     return BuildMod(Module(31, "M.K.", 1, {Filled(100, 1), big}));
                   }},
        // The samples leave room for one pattern of the two.
        MemoryCase{"Pattern",
                   [](std::uint32_t freeBytes) {
                     ModSample big = Filled(100, 1);
                     big.lengthWords = std::uint16_t((freeBytes - 4096 - 1500) / 2);
                     return BuildMod(Module(31, "M.K.", 2, {big}));
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LoaderReleaseTest, ReleaseSongFreesEveryBlockWithItsSize) {
  ASSERT_EQ(
      LoadFile(BuildMod(Module(31, "M.K.", 4, {Filled(100, 1), Filled(4, 2), Filled(300, 3)}))), 0);
  EXPECT_EQ(platform::GetHeapStats().blocksInUse, 1u + 2u + 4u);
  music::ReleaseSong();
  EXPECT_EQ(platform::GetHeapStats().blocksInUse, 0u);
  EXPECT_EQ(platform::GetHeapStats().wrongSizeFrees, 0u);
  EXPECT_EQ(music::song.headerBlock, nullptr);
  music::ReleaseSong();  // nothing held: nothing to do
  EXPECT_EQ(platform::GetHeapStats().wrongSizeFrees, 0u);
}

}  // namespace
