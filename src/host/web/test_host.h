#pragma once
// The page's host link in test mode (`?test`): the machine on the virtual clock, driven by the
// scripts handed to diskmagTest.run one after another. Each script's times count from the
// machine time the previous one was due to end at (the first's from the machine's start); when a
// script has run the machine stands still (the host waits, yielding to the browser) until the next
// comes or another disk is chosen. Shots are kept by the page under their names; the converter's
// samples are recorded as --wav records them.

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/common/converter_timeline.h"
#include "host/headless/script_host.h"
#include "host/web/page_state.h"

namespace host::web {

class TestHost final : public ScriptHost {
 public:
  TestHost();

  // The converter's samples up to `machineNow`, silence at the end included.
  std::vector<std::uint8_t> ConverterSamples(platform::Ticks machineNow) const;
  void ProgramOutput(std::string_view utf8) override { Page().programOutput += utf8; }

 private:
  void ReachDeadline(platform::Ticks machineNow) override;

  ConverterTimeline timeline_;
  std::vector<std::uint8_t> samples_;
  bool scriptRunning_ = false;
};

}  // namespace host::web
