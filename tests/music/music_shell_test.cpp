// The music as a user meets it: the shell's "Music 1" button on a disk with a module, recorded
// by the headless front end's WAV, against what the mixer alone makes of the same module.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "shell/menu_screen.h"
#include "support/menu_fixture.h"
#include "support/mod_fixture.h"
#include "support/music_machine.h"
#include "support/pcx_fixture.h"
#include "support/run_script.h"

namespace {

// The samples of the WAV's data chunk.
support::Bytes WavSamples(const support::Bytes& wav) {
  for (std::size_t at = 12; at + 8 <= wav.size();) {
    const std::uint32_t size =
        wav[at + 4] | wav[at + 5] << 8 | wav[at + 6] << 16 | std::uint32_t(wav[at + 7]) << 24;
    if (std::memcmp(&wav[at], "data", 4) == 0) {
      return support::Bytes(
          wav.begin() + std::ptrdiff_t(at + 8),
          wav.begin() + std::ptrdiff_t(std::min<std::size_t>(at + 8 + size, wav.size())));
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

// The first second that PlayModule's start state gives, by the mixer alone.
support::Bytes MixerFirstSecond(const support::Bytes& module) {
  support::ResetMusicMachine({{"mod1.mod", module}});
  EXPECT_EQ(music::LoadModule("mod1.mod"), 0);
  support::SetTiming8000();
  music::SetSongStart();
  support::Bytes expected = support::RenderedSamples(8008);
  music::ReleaseSong();
  return expected;
}

TEST(MusicShellTest, MusicOneButtonPlaysTheModuleAsTheMixerMakesIt) {
  const support::Bytes module = fixtures::BuildMod(fixtures::ExampleModule());
  const support::Bytes expected = MixerFirstSecond(module);
  const auto firstSound =
      std::find_if(expected.begin(), expected.end(), [](std::uint8_t v) { return v != 128; });
  ASSERT_NE(firstSound, expected.end());

  support::MountTestDisk(
      {{"menu.dat", fixtures::MenuFile(fixtures::NumberedEntries(3))},
       {"bestmenu.pcx", fixtures::MakePcxFile(fixtures::MakeMenuBackground().picture)},
       {"mod1.mod", module}});
  const support::ScriptRun run =
      support::RunScript({}, "wait 500ms\nclick left 600 190\nwait 1500ms\nclick left 30 190\n",
                         shell::RunShell, support::Wav::Record);
  EXPECT_EQ(run.exitCode, 0) << run.errors;

  const support::Bytes samples = WavSamples(run.wav);
  const auto heard =
      std::find_if(samples.begin(), samples.end(), [](std::uint8_t v) { return v != 128; });
  ASSERT_NE(heard, samples.end()) << "the WAV holds only silence";
  // Music starts after the click, half a second in.
  EXPECT_GE(heard - samples.begin(), 4000);
  const std::size_t length = std::size_t(expected.end() - firstSound);
  ASSERT_GE(std::size_t(samples.end() - heard), length);
  EXPECT_TRUE(std::equal(firstSound, expected.end(), heard));
}

}  // namespace
