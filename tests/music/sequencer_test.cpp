// The sequencer on loaded modules built in code, driven through the same mix-and-count step
// the timer interrupt runs: row timing and speed, pattern ends by B and D, song ends, and the
// effects with their limits.

#include <gtest/gtest.h>

#include "support/mod_fixture.h"
#include "support/music_machine.h"

namespace {

using fixtures::ModCell;
using fixtures::ModModule;
using fixtures::ModSample;
using music::sequencer;

// Sample 1: a looped sine at volume 48; 2: 400 unlooped bytes at volume 20; 3: one word (not
// kept); 4: 100 bytes at volume 3.
ModModule SongOf(int patterns, std::uint8_t songLength) {
  ModModule module;
  module.samples.push_back(fixtures::SineSample(64, 100, 48));
  ModSample plain;
  plain.data.assign(400, 50);
  plain.volume = 20;
  module.samples.push_back(plain);
  ModSample tiny;
  tiny.data.assign(2, 90);
  module.samples.push_back(tiny);
  ModSample quiet;
  quiet.data.assign(100, 60);
  quiet.volume = 3;
  module.samples.push_back(quiet);
  module.patterns.resize(std::size_t(patterns));
  for (int p = 0; p < patterns; ++p) module.orders[std::size_t(p)] = std::uint8_t(p);
  module.songLength = songLength;
  return module;
}

class SequencerTest : public testing::Test {
 protected:
  // Loads the module at 8,000 Hz in its start state; the first interrupt reads row 0.
  void Start(const ModModule& module) {
    support::ResetMusicMachine({{"song.mod", fixtures::BuildMod(module)}});
    ASSERT_EQ(music::LoadModule("song.mod"), 0);
    support::SetTiming8000();
    music::SetSongStart();
    sequencer.speedCountdown = 1;
  }

  // Runs the interrupts up to and including the next `ticks` ticks.
  static void RunTicks(int ticks) {
    for (int i = 0; i < ticks; ++i) support::RenderedSamples(sequencer.tickCountdown);
  }

  static music::ChannelState& Channel(int number) {
    return sequencer.channels[std::size_t(number - 1)];
  }
  static const std::uint8_t* Pattern(int number) {
    return music::song.patterns[std::size_t(number)];
  }
};

TEST_F(SequencerTest, FirstRowWaitsForTheSpeedCountdownLeftBefore) {
  ModModule module = SongOf(1, 1);
  module.patterns[0].At(0, 1) = {1, 428};
  Start(module);
  sequencer.speedCountdown = 6;
  support::RenderedSamples(1);  // the first interrupt is a tick
  EXPECT_EQ(sequencer.speedCountdown, 5);
  EXPECT_EQ(sequencer.tickCountdown, 160);
  RunTicks(4);
  EXPECT_EQ(Channel(1).data, nullptr);
  EXPECT_EQ(sequencer.cellCursor, 0);
  RunTicks(1);  // interrupt 801
  EXPECT_NE(Channel(1).data, nullptr);
  EXPECT_EQ(Channel(1).period, 428);
  EXPECT_EQ(Channel(1).step, 267);
  EXPECT_EQ(sequencer.cellCursor, 16);
}

struct SpeedCase {
  const char* name;
  std::uint8_t param;
  int ticksPerRow;
};

class SequencerSpeed : public SequencerTest, public testing::WithParamInterface<SpeedCase> {};

TEST_P(SequencerSpeed, SetSpeedGivesTicksPerRowFromTheCurrentRowOn) {
  ModModule module = SongOf(1, 1);
  module.patterns[0].At(0, 1) = {0, 0, 0xF, GetParam().param};
  Start(module);
  RunTicks(1);
  EXPECT_EQ(sequencer.speed, GetParam().ticksPerRow);
  RunTicks(GetParam().ticksPerRow - 1);
  EXPECT_EQ(sequencer.cellCursor, 16);
  RunTicks(1);
  EXPECT_EQ(sequencer.cellCursor, 32);
}

INSTANTIATE_TEST_SUITE_P(Speeds, SequencerSpeed,
                         testing::Values(SpeedCase{"F00", 0x00, 6}, SpeedCase{"F01", 0x01, 1},
                                         SpeedCase{"F03", 0x03, 3}, SpeedCase{"F20", 0x20, 32},
                                         SpeedCase{"FFF", 0xFF, 255}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequencerTest, SpeedOneReadsARowEveryTickAndRunsNoTickEffects) {
  ModModule module = SongOf(1, 1);
  module.patterns[0].At(0, 1) = {0, 0, 0xF, 1};
  for (int row = 0; row < 64; ++row) module.patterns[0].At(row, 2) = {0, 0, 0xA, 0x01};
  Start(module);
  RunTicks(20);
  EXPECT_EQ(Channel(2).volume, 64);
  EXPECT_EQ(sequencer.cellCursor, 20 * 16);
}

struct RowEndCase {
  const char* name;
  std::array<ModCell, 4> row;
  int channelsRead;
  int nextPosition;  // -1: the pattern goes on
};

class SequencerRowEnd : public SequencerTest, public testing::WithParamInterface<RowEndCase> {};

// Every cell of the row names sample 1 with a note, so that a cell read shows in its channel.
TEST_P(SequencerRowEnd, PatternEndsAfterBOrDAndLaterCellsAreNotRead) {
  const RowEndCase& c = GetParam();
  ModModule module = SongOf(7, 7);
  module.orders = {0, 3, 2, 1, 4, 6, 5};
  for (int channel = 1; channel <= 4; ++channel) {
    ModCell cell = c.row[std::size_t(channel - 1)];
    cell.sample = 1;
    cell.period = 428;
    module.patterns[0].At(0, channel) = cell;
  }
  Start(module);
  RunTicks(1);
  for (int channel = 1; channel <= 4; ++channel) {
    EXPECT_EQ(Channel(channel).sampleNumber, channel <= c.channelsRead ? 1 : 0) << channel;
  }
  if (c.nextPosition < 0) {
    EXPECT_EQ(sequencer.songPosition, 0);
    EXPECT_EQ(sequencer.cellCursor, 16);
  } else {
    EXPECT_EQ(sequencer.songPosition, c.nextPosition);
    EXPECT_EQ(sequencer.currentPattern, Pattern(module.orders[std::size_t(c.nextPosition)]));
    EXPECT_EQ(sequencer.cellCursor, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SequencerRowEnd,
    testing::Values(
        RowEndCase{"NoEnd", {}, 4, -1},
        RowEndCase{"BreakOnChannel2", {{{}, {0, 0, 0xD, 0x20}, {}, {}}}, 2, 1},
        RowEndCase{"JumpB05OnChannel1", {{{0, 0, 0xB, 5}, {}, {}, {}}}, 1, 5},
        RowEndCase{"JumpBeatsLaterBreak", {{{0, 0, 0xB, 5}, {}, {0, 0, 0xD, 0}, {}}}, 1, 5},
        RowEndCase{"BreakBeatsLaterJump", {{{}, {0, 0, 0xD, 0}, {0, 0, 0xB, 5}, {}}}, 2, 1},
        RowEndCase{"JumpOnChannel4", {{{}, {}, {}, {0, 0, 0xB, 3}}}, 4, 3},
        RowEndCase{"JumpToSongEndStartsAgain", {{{0, 0, 0xB, 7}, {}, {}, {}}}, 1, 0},
        RowEndCase{"Jump128StartsAgain", {{{0, 0, 0xB, 128}, {}, {}, {}}}, 1, 0},
        RowEndCase{"JumpFFStartsAgain", {{{0, 0, 0xB, 0xFF}, {}, {}, {}}}, 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequencerTest, PatternEndsAfterRow63AndSongStartsAgainAfterItsLength) {
  ModModule module = SongOf(3, 2);
  module.patterns[0].At(0, 1) = {0, 0, 0xF, 1};
  Start(module);
  RunTicks(63);
  EXPECT_EQ(sequencer.songPosition, 0);
  EXPECT_EQ(sequencer.cellCursor, 63 * 16);
  RunTicks(1);
  EXPECT_EQ(sequencer.songPosition, 1);
  EXPECT_EQ(sequencer.currentPattern, Pattern(1));
  EXPECT_EQ(sequencer.cellCursor, 0);
  RunTicks(64);
  EXPECT_EQ(sequencer.songPosition, 0);
  EXPECT_EQ(sequencer.currentPattern, Pattern(0));
}

TEST_F(SequencerTest, PositionsPast127StartAgainAndEmptySongsStayAtZero) {
  for (std::uint8_t songLength : {std::uint8_t(200), std::uint8_t(0)}) {
    ModModule module = SongOf(1, songLength);
    module.patterns[0].At(0, 1) = {0, 0, 0xD, 0};
    Start(module);
    sequencer.songPosition = songLength == 0 ? 0 : 127;
    RunTicks(1);
    EXPECT_EQ(sequencer.songPosition, 0) << int(songLength);
    EXPECT_EQ(sequencer.cellCursor, 0) << int(songLength);
  }
}

TEST_F(SequencerTest, PatternNumberBeyondTheTablePlaysAsEmptyPattern) {
  ModModule module = SongOf(1, 2);
  module.orders[1] = 200;
  module.patterns[0].At(0, 1) = {1, 428, 0xD, 0};
  Start(module);
  RunTicks(1);
  EXPECT_EQ(sequencer.songPosition, 1);
  ASSERT_NE(sequencer.currentPattern, nullptr);
  RunTicks(64 * 6);  // the empty pattern's 64 rows, the sine playing on
  EXPECT_EQ(sequencer.songPosition, 0);
  EXPECT_NE(Channel(1).data, nullptr);
}

TEST_F(SequencerTest, CellsNotReadKeepTheirChannelsEffectForTheRowsTicks) {
  ModModule module = SongOf(2, 2);
  module.patterns[0].At(0, 2) = {2, 428, 0xA, 0x01};
  module.patterns[0].At(1, 1) = {0, 0, 0xD, 0};
  module.patterns[0].At(1, 2) = {0, 0, 0xC, 0x40};
  Start(module);
  RunTicks(1);
  EXPECT_EQ(Channel(2).volume, 20);
  RunTicks(5);
  EXPECT_EQ(Channel(2).volume, 15);
  RunTicks(1);  // row 1: the break on channel 1 ends the pattern before channel 2
  EXPECT_EQ(Channel(2).effect, 0xA);
  EXPECT_EQ(Channel(2).volume, 15);
  RunTicks(5);
  EXPECT_EQ(Channel(2).volume, 10);
  RunTicks(1);  // row 0 of pattern 1
  EXPECT_EQ(Channel(2).effect, 0);
}

struct PortamentoCase {
  const char* name;
  std::uint16_t period;
  std::uint8_t effect;
  std::uint8_t param;
  int ticks;
  std::uint16_t expected;
};

class SequencerPortamento : public SequencerTest,
                            public testing::WithParamInterface<PortamentoCase> {};

TEST_P(SequencerPortamento, SlidesPeriodAndStepWithinLimits) {
  const PortamentoCase& c = GetParam();
  ModModule module = SongOf(1, 1);
  module.patterns[0].At(0, 1) = {1, c.period, c.effect, c.param};
  Start(module);
  RunTicks(1);
  EXPECT_EQ(Channel(1).period, c.period);
  RunTicks(c.ticks);
  EXPECT_EQ(Channel(1).period, c.expected);
  EXPECT_EQ(Channel(1).step, 114'432 / c.expected);
  // The sound plays on: a restart would leave position 0, which the sine's loop (from byte 1)
  // never comes back to.
  EXPECT_NE(Channel(1).position >> 8, 0u);
}

INSTANTIATE_TEST_SUITE_P(Slides, SequencerPortamento,
                         testing::Values(PortamentoCase{"Up20From130", 130, 0x1, 0x20, 1, 113},
                                         PortamentoCase{"Up10ThreeTicks", 428, 0x1, 0x10, 3, 380},
                                         PortamentoCase{"UpFromBelowLimit", 50, 0x1, 0x00, 1, 113},
                                         PortamentoCase{"DownFrom1000", 1000, 0x2, 0x01, 1, 856},
                                         PortamentoCase{"Down10FiveTicks", 800, 0x2, 0x10, 5, 856},
                                         PortamentoCase{"Down08TwoTicks", 400, 0x2, 0x08, 2, 416}),
                         [](const auto& info) { return std::string(info.param.name); });

struct VolumeSlideCase {
  const char* name;
  std::uint8_t param;
  std::uint8_t startVolume;  // set by effect C at the row
  int ticks;
  std::uint8_t expected;
};

class SequencerVolumeSlide : public SequencerTest,
                             public testing::WithParamInterface<VolumeSlideCase> {};

TEST_P(SequencerVolumeSlide, SlidesVolumeWithinZeroTo64) {
  const VolumeSlideCase& c = GetParam();
  ModModule module = SongOf(1, 1);
  module.patterns[0].At(0, 1) = {1, 428, 0xC, c.startVolume};
  module.patterns[0].At(1, 1) = {0, 0, 0xA, c.param};
  Start(module);
  RunTicks(7);  // row 1 read
  ASSERT_EQ(Channel(1).volume, c.startVolume);
  RunTicks(c.ticks);
  EXPECT_EQ(Channel(1).volume, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Slides, SequencerVolumeSlide,
                         testing::Values(VolumeSlideCase{"A01Down", 0x01, 10, 3, 7},
                                         VolumeSlideCase{"A01ToZero", 0x01, 3, 5, 0},
                                         VolumeSlideCase{"A10Up", 0x10, 30, 4, 34},
                                         VolumeSlideCase{"A10To64", 0x10, 62, 5, 64},
                                         VolumeSlideCase{"A11LowersByOne", 0x11, 40, 2, 38},
                                         VolumeSlideCase{"A0FToZero", 0x0F, 20, 2, 0},
                                         VolumeSlideCase{"AF0To64", 0xF0, 20, 3, 64}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SequencerTest, SetVolumeCapsAt64AndSetsTheDefault) {
  ModModule module = SongOf(1, 1);
  module.patterns[0].At(0, 1) = {1, 428, 0xC, 0x50};
  module.patterns[0].At(0, 2) = {1, 428, 0xC, 0x20};
  Start(module);
  RunTicks(1);
  EXPECT_EQ(Channel(1).volume, 64);
  EXPECT_EQ(Channel(1).defaultVolume, 64);
  EXPECT_EQ(Channel(2).volume, 32);
  EXPECT_EQ(Channel(2).defaultVolume, 32);
}

TEST_F(SequencerTest, SampleWithoutNoteRestoresDefaultVolumeAndTheSoundGoesOn) {
  ModModule module = SongOf(1, 1);
  module.patterns[0].At(0, 1) = {1, 428, 0xA, 0x04};  // volume 48, then 28 after five ticks
  module.patterns[0].At(1, 1) = {2, 0};
  module.patterns[0].At(2, 1) = {0, 300};
  Start(module);
  RunTicks(6);
  EXPECT_EQ(Channel(1).volume, 28);
  RunTicks(1);  // row 1: sample 2 without a note
  EXPECT_EQ(Channel(1).sampleNumber, 2);
  EXPECT_EQ(Channel(1).volume, 48);
  EXPECT_EQ(Channel(1).data, music::song.sampleInfo[1].data);
  EXPECT_NE(Channel(1).position >> 8, 0u);  // not restarted: the sine's loop begins at byte 1
  RunTicks(6);  // row 2: a note without a sample starts sample 2 at the volume it has
  EXPECT_EQ(Channel(1).data, music::song.sampleInfo[2].data);
  EXPECT_EQ(Channel(1).volume, 48);
  EXPECT_EQ(Channel(1).period, 300);
  EXPECT_EQ(Channel(1).end, 400);
}

TEST_F(SequencerTest, NoteWithoutSampleOnFreshChannelChangesOnlyPeriodAndStep) {
  ModModule module = SongOf(1, 1);
  module.patterns[0].At(0, 3) = {0, 300};
  Start(module);
  RunTicks(1);
  EXPECT_EQ(Channel(3).period, 300);
  EXPECT_EQ(Channel(3).step, 114'432 / 300);
  EXPECT_EQ(Channel(3).data, nullptr);
  EXPECT_EQ(Channel(3).sampleNumber, 0);
  EXPECT_EQ(Channel(3).volume, 64);
  EXPECT_EQ(support::RenderedSamples(10), std::vector<std::uint8_t>(10, 128));
}

TEST_F(SequencerTest, NoteWithSampleStartsItAtItsVolume) {
  ModModule module = SongOf(1, 1);
  module.patterns[0].At(0, 1) = {4, 856};
  module.patterns[0].At(0, 2) = {3, 428};  // a sample that was not kept stays silent
  Start(module);
  RunTicks(1);
  EXPECT_EQ(Channel(1).data, music::song.sampleInfo[4].data);
  EXPECT_EQ(Channel(1).volume, 3);
  EXPECT_EQ(Channel(1).defaultVolume, 3);
  EXPECT_EQ(Channel(1).end, 100);
  EXPECT_EQ(Channel(2).sampleNumber, 3);
  EXPECT_EQ(Channel(2).data, nullptr);
  // 60 × 3 >> 8 = 0: sample 4 is too quiet to move the output.
  EXPECT_EQ(support::RenderedSamples(5), std::vector<std::uint8_t>(5, 128));
}

TEST_F(SequencerTest, PeriodOneGivesTheLargestStepInsideTheSample) {
  ModModule module = SongOf(1, 1);
  module.patterns[0].At(0, 1) = {1, 1};
  module.patterns[0].At(0, 2) = {2, 1};
  Start(module);
  RunTicks(1);
  EXPECT_EQ(Channel(1).step, 0xFFFF);
  support::RenderedSamples(5000);
  EXPECT_NE(Channel(1).data, nullptr);
  EXPECT_EQ(Channel(2).data, nullptr);  // the unlooped sample ran out
}

}  // namespace

namespace {

std::vector<std::pair<int, int>> observedRows;

void RecordRow(std::uint8_t songPosition, std::uint8_t row) {
  observedRows.push_back({songPosition, row});
}

TEST_F(SequencerTest, RowObserverSeesEachRowBeforeItsCellsAcrossBreaksAndJumps) {
  // Speed 1; position 0 breaks after row 1 into position 1, which jumps back to 0 at row 0.
  ModModule module = SongOf(2, 2);
  module.patterns[0].At(0, 1) = {0, 0, 0xF, 1};
  module.patterns[0].At(1, 2) = {0, 0, 0xD, 0};
  module.patterns[1].At(0, 1) = {0, 0, 0xB, 0};
  Start(module);
  observedRows.clear();
  music::rowObserver = RecordRow;
  RunTicks(1);
  EXPECT_EQ(observedRows, (std::vector<std::pair<int, int>>{{0, 0}}));
  RunTicks(3);
  music::rowObserver = nullptr;
  EXPECT_EQ(observedRows, (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 0}, {0, 0}}));
  RunTicks(2);
  EXPECT_EQ(observedRows.size(), 4u);
}

}  // namespace
