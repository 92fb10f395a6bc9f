#include "host/web/test_host.h"

#include "host/common/exit_status.h"
#include "host/web/browser.h"
#include "host/web/page_state.h"
#include "platform/runtime/runtime.h"

namespace host::web {
namespace {

constexpr double kWaitSleepMs = 1000;  // a script handed over or a disk chosen ends it at once

}  // namespace

TestHost::TestHost()
    : ScriptHost(KeepShot, [this](platform::Ticks machineTime, std::uint8_t value) {
        timeline_.Byte(machineTime, value, samples_);
      }) {}

std::vector<std::uint8_t> TestHost::ConverterSamples(platform::Ticks machineNow) const {
  std::vector<std::uint8_t> samples = samples_;
  ConverterTimeline padded = timeline_;
  padded.PadTo(machineNow, samples);
  return samples;
}

void TestHost::ReachDeadline(platform::Ticks) {
  PageState& page = Page();
  if (scriptRunning_) ScriptFinished();
  scriptRunning_ = false;
  while (!page.nextScript && !page.nextDisk) SleepOrInput(kWaitSleepMs);
  if (page.nextDisk) platform::Halt(host::Code(host::ExitStatus::Success));
  // The script goes on from where the previous one was due to end, as the rest of one long
  // script would, even when the machine's last step took it past that time.
  SetDeadline(Append(*page.nextScript, Deadline()));
  page.nextScript.reset();
  scriptRunning_ = true;
}

}  // namespace host::web
