/*
 * Runs one program after another for as long as the page lives. RunPage reads the page's mode
 * flags once, waits for a disk, and RunOnce builds a fresh host link for each run.
 */
#include "host/web/run_page.h"

#include <emscripten.h>

#include "host/web/browser.h"
#include "host/web/page_host.h"

// clang-format off
EM_JS(int, JsTestMode, (), { return diskmagPage.testMode ? 1 : 0; });
EM_JS(int, JsFastPace, (), { return diskmagPage.fastPace ? 1 : 0; });
// clang-format on

namespace host::web {
namespace {

constexpr double kDiskWaitMs = 1000;  // the page's choice of a disk ends the wait at once

TestHost* testHost = nullptr;

int RunOnce(const Program& program) {
  platform::MachineConfig config;
  config.clock = Page().testMode ? platform::ClockMode::Virtual : platform::ClockMode::Real;
  config.pace = Page().fastPace ? platform::Pace::Fast : platform::Pace::Period;
  if (!Page().testMode) {
    PageHost pageHost;
    return RunProgram(config, pageHost, program);
  }
  TestHost scriptHost;
  testHost = &scriptHost;
  // Declared after scriptHost and so destroyed before it: CurrentTestHost never gives a dead host,
  // even when an exception ends the run.
  struct Forget {
    ~Forget() { testHost = nullptr; }
  } forget;
  return RunProgram(config, scriptHost, program);
}

}  // namespace

TestHost* CurrentTestHost() { return testHost; }

void RunPage(const ProgramOnDisk& programOn) {
  PageState& page = Page();
  page.testMode = JsTestMode() != 0;
  page.fastPace = JsFastPace() != 0;
  for (;;) {
    while (!page.nextDisk) SleepOrInput(kDiskWaitMs);
    ChosenDisk disk = std::move(*page.nextDisk);
    // Emptied before the run, or the host would halt the new program for its own disk.
    page.nextDisk.reset();
    page.programOutput.clear();
    const int exitCode = RunOnce(programOn(std::move(disk)));
    // A waiting disk means the run was ended for it, not by itself.
    if (!page.nextDisk) ProgramEnded(exitCode, page.programOutput);
  }
}

}  // namespace host::web
