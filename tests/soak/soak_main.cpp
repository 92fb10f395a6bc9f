// diskmag_soak: the menu shell run headless on a disk for a long stretch of machine time with a
// generated script (soak_script.h), then checked: the program ended with exit code 0 through the
// exit button at the end of the script, no block was released with a wrong size or unknown, the
// heap on the menu before the exit click (the music switched off) holds what it held after the
// start-up, and the heap at the end holds what it holds after a run that starts the shell and
// leaves it at once.
//
//   diskmag_soak [--seed N] [--minutes M] [--disk DIR | --fixture-disk] [--script-out FILE]
//
// The disk is DIR, else the built-in demo disk, else (or with --fixture-disk) a disk made in code.
// The same seed, length and disk give the same run. Exit status 0 when every check holds.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>

#include "app/demo_disk_source.h"
#include "host/headless/run_headless.h"
#include "host/headless/script.h"
#include "platform/pc/machine.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/machine_reset.h"
#include "platform/runtime/runtime.h"
#include "platform/video/video.h"
#include "shell/menu_catalogue.h"
#include "shell/menu_screen.h"
#include "soak/soak_disk.h"
#include "soak/soak_script.h"

namespace {

struct Options {
  std::uint32_t seed = 1;
  double minutes = 60;
  std::string disk;
  bool fixtureDisk = false;
  std::string scriptOut;
};

[[noreturn]] void Usage() {
  std::fprintf(stderr,
               "usage: diskmag_soak [--seed N] [--minutes M] [--disk DIR | --fixture-disk] "
               "[--script-out FILE]\n");
  std::exit(2);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) Usage();
      return argv[++i];
    };
    if (arg == "--seed") {
      options.seed = std::uint32_t(std::strtoul(value(), nullptr, 10));
    } else if (arg == "--minutes") {
      options.minutes = std::strtod(value(), nullptr);
    } else if (arg == "--disk") {
      options.disk = value();
    } else if (arg == "--fixture-disk") {
      options.fixtureDisk = true;
    } else if (arg == "--script-out") {
      options.scriptOut = value();
    } else {
      Usage();
    }
  }
  if (options.minutes <= 0 || (options.fixtureDisk && !options.disk.empty())) Usage();
  return options;
}

// Mounts the disk and names it.
std::string MountDisk(const Options& options) {
  if (!options.disk.empty()) {
    platform::MountDirectory(options.disk);
    return options.disk;
  }
  if (!options.fixtureDisk && app::MountBuiltInDemoDisk()) return "the built-in demo disk";
  platform::MountMemory(soak::FixtureDisk());
  return "the fixture disk";
}

// The catalogue as the shell reads it, and whether both modules are on the disk.
soak::SoakPlan PlanForDisk(const Options& options) {
  soak::SoakPlan plan;
  plan.seed = options.seed;
  plan.seconds = options.minutes * 60;
  platform::ResetMachine({});
  try {
    shell::ReadMenuCatalogue();
  } catch (const platform::ProgramStop&) {
    std::fprintf(stderr, "diskmag_soak: the disk has no readable menu.dat\n");
    std::exit(2);
  }
  for (const shell::MenuEntry* entry = shell::catalogue.head; entry; entry = entry->next)
    plan.actions.push_back(entry->action);
  shell::ReleaseMenuCatalogue();
  plan.music = platform::ReadDiskFile("mod1.mod").dosError == 0 &&
               platform::ReadDiskFile("mod2.mod").dosError == 0;
  return plan;
}

struct ShellRun {
  int exitCode = -1;
  platform::Frame finalMenu;
  platform::HeapStats startup{}, lastMenu{}, end{};
  platform::Ticks endTime = 0;
};

// The shell's main body with the heap looked at once the start-up is done and after every pass of
// the menu loop that came back.
ShellRun RunShell(const std::string& script) {
  host::RunOptions options;
  options.scriptText = script;
  ShellRun run;
  options.onShot = [&run](const std::string&, const platform::IndexedFrame& frame) {
    run.finalMenu = platform::RgbFrame(frame);
  };
  run.exitCode = host::RunHeadless(options, [&run] {
    shell::StartShell();
    run.startup = platform::GetHeapStats();
    for (;;) {
      shell::MenuInputPass();
      run.lastMenu = platform::GetHeapStats();
    }
  });
  run.end = platform::GetHeapStats();
  run.endTime = platform::Now();
  return run;
}

// The list row whose left margin shows the highlight bar instead of the list area's grey; -1
// when there is not exactly one.
int HighlightRow(const platform::Frame& menu) {
  constexpr int kMarginX = 42, kAboveFirstRowY = 213, kFirstRowMiddleY = 224, kRowHeight = 15;
  if (menu.width != 640 || menu.height != 480) return -1;
  auto at = [&menu](int y) { return menu.pixels[std::size_t(y) * 640 + kMarginX]; };
  int found = -1;
  for (int row = 0; row < 17; ++row) {
    if (at(kFirstRowMiddleY + kRowHeight * row) == at(kAboveFirstRowY)) continue;
    if (found >= 0) return -1;
    found = row;
  }
  return found;
}

std::string Describe(const platform::HeapStats& heap) {
  return std::to_string(heap.blocksInUse) + " blocks, " + std::to_string(heap.bytesInUse) +
         " bytes";
}

bool Check(bool holds, const std::string& what) {
  std::printf("  %s %s\n", holds ? "ok    " : "FAILED", what.c_str());
  return holds;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  const std::string diskName = MountDisk(options);
  const soak::SoakPlan plan = PlanForDisk(options);
  const soak::SoakScript script = soak::MakeSoakScript(plan);
  if (!options.scriptOut.empty()) std::ofstream(options.scriptOut, std::ios::binary) << script.text;
  const platform::Ticks scriptEnd = host::ParseScript(script.text).endTime;

  const ShellRun reference = RunShell(soak::StartAndExitScript());
  const auto hostStart = std::chrono::steady_clock::now();
  const ShellRun soakRun = RunShell(script.text);
  const double hostSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - hostStart).count();

  std::printf(
      "soak: seed %u, %.1f minutes of machine time on %s (%zu entries, music %s), %d viewers "
      "started, %.1f s of host time\n",
      plan.seed, double(soakRun.endTime) / platform::kPitHz / 60, diskName.c_str(),
      plan.actions.size(), plan.music ? "on" : "off", script.launches, hostSeconds);
  bool passed = Check(soakRun.exitCode == 0, "exit code " + std::to_string(soakRun.exitCode));
  // The exit click comes last; the exit button acts on its press, 50 ms before the script's end.
  passed &= Check(soakRun.endTime + platform::MsToTicks(100) >= scriptEnd,
                  "the program ran to the exit click at the end of the script");
  passed &= Check(HighlightRow(soakRun.finalMenu) == script.finalHighlightRow,
                  "the highlight bar on list row " + std::to_string(script.finalHighlightRow) +
                      " at the end, where the script's model of the menu has it");
  passed &= Check(soakRun.end.wrongSizeFrees == 0 && soakRun.end.unknownFrees == 0,
                  std::to_string(soakRun.end.wrongSizeFrees) + " frees with a wrong size, " +
                      std::to_string(soakRun.end.unknownFrees) + " of no block in use");
  passed &= Check(soakRun.lastMenu.blocksInUse == soakRun.startup.blocksInUse &&
                      soakRun.lastMenu.bytesInUse == soakRun.startup.bytesInUse,
                  "heap on the menu before the exit click: " + Describe(soakRun.lastMenu) +
                      ", as after start-up (" + Describe(soakRun.startup) + ")");
  passed &= Check(soakRun.end.blocksInUse == reference.end.blocksInUse &&
                      soakRun.end.bytesInUse == reference.end.bytesInUse,
                  "heap at the end: " + Describe(soakRun.end) + ", as after start-up and exit (" +
                      Describe(reference.end) + ")");
  return passed ? 0 : 1;
}
