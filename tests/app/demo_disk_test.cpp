// The built-in demo disk: its catalogue, its check, its modules, its menu picture under the
// shell's button looks, and the headless tour of every entry that `./setup.sh run` shows.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "app/check_command.h"
#include "app/demo_disk_source.h"
#include "demo_disk/embedded_files.h"
#include "music/mod_loader.h"
#include "platform/pc/machine.h"
#include "platform/runtime/cp437.h"
#include "shell/menu_catalogue.h"
#include "shell/menu_screen.h"
#include "support/run_script.h"
#include "support/test_machine.h"

namespace {

namespace fs = std::filesystem;

support::DiskFiles DemoDiskFiles() {
  support::DiskFiles files;
  for (const demo_disk::EmbeddedFile& file : demo_disk::Files()) {
    files.emplace(file.name, support::Bytes(file.bytes, file.bytes + file.size));
  }
  return files;
}

fs::path TemporaryFolder(const std::string& name) {
  const fs::path folder =
      fs::temp_directory_path() / ("diskmag-demo-test-" + std::to_string(::getpid()) + "-" + name);
  fs::remove_all(folder);
  return folder;
}

struct ExpectedEntry {
  std::uint8_t action;
  const char* fileName;
  const char* title;  // UTF-8
};

TEST(DemoDiskCatalogue, HoldsTheIntendedEntriesMoreThanAPage) {
  using namespace shell;
  const ExpectedEntry expected[] = {
      {PlainLine, "", "─────────  Zum Anfang  ─────────"},
      {TextLister, "VORWORT", "Vorwort: Willkommen bei DISKURS"},
      {TextLister, "BEDIENUNG", "So bedienen Sie DISKURS: Tasten, Maus und Musik"},
      {GraphicsLister, "LIESMICH.TXT", "Liesmich: das Wichtigste in Kürze"},
      {PlainLine, "", "─────────  Bildergalerie  ─────────"},
      {FullScreenPicture, "FRAKTAL.PCX", "Das Apfelmännchen  (640 x 480, 16 Farben)"},
      {FullScreenPicture, "PLASMA.PCX", "Plasma  (320 x 200, 256 Farben)"},
      {PcxViewer, "LANDSCH.PCX", "Landschaft aus dem Rechner  (Bildbetrachter)"},
      {PcxViewer, "KUGELN.PCX", "Glänzende Kugeln  (Bildbetrachter, 256 Farben)"},
      {IlbmViewer, "ABEND.LBM", "Abendrot am See  (IFF-Bild, 256 Farben)"},
      {TextLister, "GALERIE", "Hinter den Bildern: wie die Galerie entstand"},
      {PlainLine, "", "─────────  Selbermachen  ─────────"},
      {TextLister, "SELBST", "Eine eigene Diskette: Schritt für Schritt"},
      {TextLister, "FORMATE", "Die Dateiformate im Überblick"},
      {TextLister, "WERKZEUG", "Die Werkzeuge: diskmag convert und check"},
      {PlainLine, "", "─────────  Musik  ─────────"},
      {TextLister, "MUSIK", "Zwei Module: über die Musik dieser Ausgabe"},
      {GraphicsLister, "CHRONIK.TXT", "Chronik: wie diese Ausgabe entstand"},
      {PlainLine, "", "─────────  Zum Schluss  ─────────"},
      {TextLister, "IMPRESSUM", "Impressum und Dank"},
      {Quit, "", "Programm beenden"},
  };
  support::ResetTestMachine({}, DemoDiskFiles());
  ReadMenuCatalogue();
  ASSERT_EQ(catalogue.entryCount, std::size(expected));
  EXPECT_GT(catalogue.entryCount, 17) << "the list must scroll";
  const MenuEntry* entry = catalogue.head;
  for (const ExpectedEntry& want : expected) {
    SCOPED_TRACE(want.title);
    EXPECT_EQ(entry->action, want.action);
    EXPECT_EQ(entry->fileName.str(), want.fileName);
    EXPECT_EQ(entry->title.str(), platform::Cp437(want.title));
    entry = entry->next;
  }
  ReleaseMenuCatalogue();
}

TEST(DemoDiskCheck, WrittenOutItHasNoProblem) {
  const fs::path folder = TemporaryFolder("check");
  testing::internal::CaptureStdout();
  const bool written = app::WriteBuiltInDemoDisk(folder);
  const int status = app::RunCheckCommand(folder);
  const std::string output = testing::internal::GetCapturedStdout();
  fs::remove_all(folder);
  ASSERT_TRUE(written);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("no problems found"), std::string::npos) << output;
}

// The WAV's samples (unsigned 8-bit after a 44-byte header) from `fromSeconds` on, for `seconds`.
std::vector<int> WavSamples(const support::Bytes& wav, double fromSeconds, double seconds) {
  constexpr std::size_t kHeaderBytes = 44;
  constexpr double kRateHz = 8008;
  std::vector<int> samples;
  const auto first = kHeaderBytes + std::size_t(fromSeconds * kRateHz);
  for (std::size_t i = first; i < std::min(wav.size(), first + std::size_t(seconds * kRateHz));
       ++i) {
    samples.push_back(int(wav[i]) - 128);
  }
  return samples;
}

struct ModuleCase {
  const char* file;
  int buttonX;  // the music button that plays it
};

class DemoDiskModule : public testing::TestWithParam<ModuleCase> {};

TEST_P(DemoDiskModule, LoadsWithItsSamplesAndPatterns) {
  support::ResetTestMachine({}, DemoDiskFiles());
  ASSERT_EQ(music::LoadModule(GetParam().file), 0);
  EXPECT_EQ(music::song.sampleCount, 31);
  EXPECT_GE(music::song.songLength, 8);
  int samplesHeld = 0;
  for (int n = 1; n <= music::kSampleSlots; ++n)
    samplesHeld += music::song.sampleInfo[n].data != nullptr;
  EXPECT_GE(samplesHeld, 8);
  music::ReleaseSong();
}

TEST_P(DemoDiskModule, ItsFirstSecondsAreNotSilence) {
  support::MountTestDisk(DemoDiskFiles());
  const std::string script = "wait idle\nclick left " + std::to_string(GetParam().buttonX) +
                             " 192\nwait 4s\nclick left 30 192\n";
  const support::ScriptRun run =
      support::RunScript({}, script, shell::RunShell, support::Wav::Record);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  // Each second of the first three after the click carries sound.
  for (double second = 0.8; second < 3.8; second += 1.0) {
    const std::vector<int> samples = WavSamples(run.wav, second, 1.0);
    ASSERT_FALSE(samples.empty());
    double energy = 0;
    for (int s : samples) energy += double(s) * s;
    EXPECT_GT(std::sqrt(energy / double(samples.size())), 4.0) << "second " << second;
  }
}

INSTANTIATE_TEST_SUITE_P(Both, DemoDiskModule,
                         testing::Values(ModuleCase{"mod1.mod", 598}, ModuleCase{"mod2.mod", 625}),
                         [](const auto& info) {
                           return std::string(info.param.file).substr(0, 4);
                         });

// The ILBM picture (its blackout waits for 256 retraces' worth of polls) and the menu's return
// with music playing: skipping the status polls changes no screen, no sample and no machine time,
// at either pace.
class DemoDiskStatusPolls : public testing::TestWithParam<platform::Pace> {};

TEST_P(DemoDiskStatusPolls, SkippedOrMadeGiveTheSameRun) {
  std::string script = "wait idle\nclick left 598 192\nwait idle\n";
  for (int i = 0; i < 9; ++i) script += "key Down\nwait 20ms\n";  // to "Abendrot am See"
  script += "key Enter\nwait idle\nshot picture.png\nkey Esc\nwait idle\nshot menu.png\n";
  script += "wait 300ms\nclose\n";
  struct Outcome {
    support::ScriptRun run;
    platform::Ticks end;
  };
  const auto runWith = [&](bool skip) {
    support::MountTestDisk(DemoDiskFiles());
    host::RunOptions options;
    options.machine.pace = GetParam();
    options.machine.skipStatusPolls = skip;
    Outcome outcome{support::RunScript(options, script, shell::RunShell, support::Wav::Record), 0};
    outcome.end = platform::Now();
    return outcome;
  };
  const Outcome skipped = runWith(true), polled = runWith(false);
  EXPECT_EQ(skipped.run.exitCode, 0) << skipped.run.errors;
  EXPECT_EQ(skipped.end, polled.end);
  EXPECT_EQ(skipped.run.wav, polled.run.wav);
  ASSERT_EQ(skipped.run.shots.size(), 2u);
  ASSERT_EQ(polled.run.shots.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(skipped.run.shots[i].frame.width, polled.run.shots[i].frame.width);
    EXPECT_EQ(skipped.run.shots[i].frame.pixels, polled.run.shots[i].frame.pixels);
  }
  EXPECT_EQ(skipped.run.shots[0].frame.width, 320);  // the picture, not the menu
  // The music plays on: the last quarter second carries sound.
  const double seconds = double(skipped.run.wav.size() - 44) / 8008;
  const std::vector<int> samples = WavSamples(skipped.run.wav, seconds - 0.25, 0.25);
  EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](int s) { return s != 0; }));
}

INSTANTIATE_TEST_SUITE_P(Paces, DemoDiskStatusPolls,
                         testing::Values(platform::Pace::Period, platform::Pace::Fast),
                         [](const auto& info) {
                           return std::string(info.param == platform::Pace::Period ? "Period"
                                                                                   : "Fast");
                         });

// Running an idle input loop's passes for it (MachineConfig::skipIdlePasses) changes no screen,
// no sample, no machine time and no timer interrupt: the menu with music playing (keys, a held
// button, clicks), the article lister and the text-file lister (keys and mouse), idle waits.
struct IdlePassCase {
  const char* name;
  const char* script;
};

class DemoDiskIdlePasses : public testing::TestWithParam<IdlePassCase> {};

TEST_P(DemoDiskIdlePasses, SkippedOrMadeGiveTheSameRun) {
  struct Outcome {
    support::ScriptRun run;
    platform::Ticks end;
    std::uint64_t interrupts;
  };
  const auto runWith = [&](bool skip) {
    support::MountTestDisk(DemoDiskFiles());
    host::RunOptions options;
    options.machine.skipIdlePasses = skip;
    Outcome outcome{
        support::RunScript(options, GetParam().script, shell::RunShell, support::Wav::Record), 0,
        0};
    outcome.end = platform::Now();
    outcome.interrupts = platform::DeliveredTimerInterrupts();
    return outcome;
  };
  const Outcome skipped = runWith(true), made = runWith(false);
  EXPECT_EQ(skipped.run.exitCode, 0) << skipped.run.errors;
  EXPECT_EQ(skipped.end, made.end);
  EXPECT_EQ(skipped.interrupts, made.interrupts);
  EXPECT_EQ(skipped.run.wav, made.run.wav);
  ASSERT_EQ(skipped.run.shots.size(), made.run.shots.size());
  EXPECT_GE(skipped.run.shots.size(), 2u);
  for (std::size_t i = 0; i < skipped.run.shots.size(); ++i) {
    EXPECT_EQ(skipped.run.shots[i].frame.width, made.run.shots[i].frame.width) << i;
    EXPECT_EQ(skipped.run.shots[i].frame.pixels, made.run.shots[i].frame.pixels) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Loops, DemoDiskIdlePasses,
    testing::Values(
        IdlePassCase{"Menu",
                     "wait idle\nclick left 598 192\nwait 1s\nshot music.png\nkey Down\n"
                     "wait 2ms\nshot down.png\nkey Down\nmouse 400 300\nwait idle\nshot moved.png\n"
                     "mouse 625 192\ndown left\nwait 300ms\nup left\nwait 1.3s\n"
                     "shot piece2.png\nclick left 536 192\nwait 250ms\nclose\n"},
        IdlePassCase{"Article",
                     "wait idle\nclick left 598 192\nwait 500ms\nkey Down\nkey Enter\n"
                     "wait 1s\nshot page1.png\nkey PgDn\nwait 3ms\nshot page2.png\n"
                     "mouse 300 420\ndown left\nwait 120ms\nup left\nwait idle\n"
                     "shot scrolled.png\nkey Esc\nwait 400ms\nshot menu.png\nclose\n"},
        IdlePassCase{"TextFile",
                     "wait idle\nclick left 598 192\nwait 500ms\nkey Down\nkey Down\n"
                     "key Down\nkey Enter\nwait 1s\nshot page1.png\nkey PgDn\nwait 90ms\n"
                     "shot page2.png\nclick left 100 470\nwait idle\nshot back.png\n"
                     "key Esc\nwait 400ms\nshot menu.png\nclose\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// After a press and release of every button its face looks as it did in the picture: the bevel
// drawn into the picture is the shell's release look.
TEST(DemoDiskMenuPicture, ButtonsLookTheSameAfterAPressAndRelease) {
  support::MountTestDisk(DemoDiskFiles());
  const support::ScriptRun run = support::RunScript(
      {},
      "wait idle\nshot before.png\nclick left 170 192\nwait 300ms\nclick left 380 192\n"
      "wait 300ms\nclick left 535 192\nwait 300ms\nshot after.png\nkey Esc\nclick left 30 192\n",
      shell::RunShell);
  EXPECT_EQ(run.exitCode, 0);
  const platform::Frame* before = run.Shot("before.png");
  const platform::Frame* after = run.Shot("after.png");
  ASSERT_TRUE(before && after);
  ASSERT_EQ(before->width, 640);
  for (int y = 178; y <= 209; ++y) {
    for (int x = 0; x < 640; ++x) {
      const std::size_t i = std::size_t(y) * 640 + x;
      ASSERT_EQ(before->pixels[i], after->pixels[i]) << "at " << x << ", " << y;
    }
  }
  // The bevel's corners, as the shell samples them: light outside the top left, black outside
  // the bottom right, for each outline rectangle of the six buttons.
  const int outlines[6][4] = {{3, 184, 64, 206},    {69, 184, 275, 206},  {278, 184, 483, 206},
                              {488, 184, 582, 206}, {587, 184, 609, 206}, {614, 184, 635, 206}};
  for (const auto& o : outlines) {
    EXPECT_EQ(before->pixels[std::size_t(o[1] - 1) * 640 + o[0] - 1], 0xFFFFFFu) << o[0];
    EXPECT_EQ(before->pixels[std::size_t(o[3] + 1) * 640 + o[2] + 1], 0u) << o[0];
  }
}

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(DemoDiskTour, VisitsEveryEntryAndEndsThroughTheExitEntry) {
  const fs::path tour = fs::path(DISKMAG_SOURCE_DIR) / "disk" / "tour.txt";
  const std::string script = ReadText(tour);
  ASSERT_FALSE(script.empty()) << tour;
  support::MountTestDisk(DemoDiskFiles());
  host::RunOptions options;
  options.timeLimitSeconds = 1;
  const support::ScriptRun run =
      support::RunScript(options, script, shell::RunShell, support::Wav::Record);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  struct Sized {
    const char* shot;
    int width, height;
  };
  for (const Sized& want : {Sized{"00-menu.png", 640, 480}, Sized{"02-vorwort.png", 720, 400},
                            Sized{"06-liesmich.png", 640, 480}, Sized{"09-fraktal.png", 640, 480},
                            Sized{"10-plasma.png", 320, 200}, Sized{"11-landschaft.png", 640, 480},
                            Sized{"12-kugeln.png", 320, 200}, Sized{"13-abend.png", 320, 200},
                            Sized{"22-chronik.png", 640, 480}}) {
    const platform::Frame* frame = run.Shot(want.shot);
    ASSERT_TRUE(frame) << want.shot;
    EXPECT_EQ(frame->width, want.width) << want.shot;
    EXPECT_EQ(frame->height, want.height) << want.shot;
  }
  // Every picture of the gallery shows many colours, none is a blank screen.
  for (const char* shot :
       {"09-fraktal.png", "10-plasma.png", "11-landschaft.png", "12-kugeln.png", "13-abend.png"}) {
    const platform::Frame* frame = run.Shot(shot);
    ASSERT_TRUE(frame);
    const std::set<std::uint32_t> colours(frame->pixels.begin(), frame->pixels.end());
    EXPECT_GE(colours.size(), 14u) << shot;
  }
  EXPECT_GT(run.wav.size(), 44u + 8008u * 30u) << "the music plays through the tour";
}

}  // namespace
