#pragma once
// The page's host link in its normal mode: the machine on the real clock, kept to the page's
// monotonic clock; waits yield to the browser (emscripten_sleep), so the page stays responsive
// and an idle program costs little. Frames go to the canvas at 60 a second when the picture or
// the pointer changed; the converter's samples go to Web Audio in blocks of about 50 ms, each
// placed by its position in the stream. While the tab is hidden or the page paused (the Pause key)
// the machine sleeps and its clock stands still. A page that has shown no change, played nothing
// and had no input for a while is idle: its sleeps then last at least kIdleSleepMs, so that it
// wakes seldom, and input ends them at once. A disk chosen on the page ends the program, so the
// page can run the next. A button is held down for at least kMinPress of machine time, so that a
// quick click is not lost between two looks of the program at the mouse.

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/common/converter_timeline.h"
#include "host/common/run_program.h"
#include "host/web/page_state.h"
#include "platform/pc/mouse.h"
#include "platform/video/video.h"

namespace host::web {

class PageHost final : public FrontEndLink {
 public:
  PageHost();

  platform::Ticks Poll(platform::Ticks machineNow) override;
  platform::Ticks HostNow() override;
  void SleepUntil(platform::Ticks hostTime) override;
  void ConverterByte(platform::Ticks machineTime, std::uint8_t value) override;
  void ProgramOutput(std::string_view utf8) override { Page().programOutput += utf8; }

 private:
  void DeliverInput(platform::Ticks machineNow);
  void PresentWhenChanged();
  void SendSamples(platform::Ticks machineNow);

  double startMs_ = 0, pausedMs_ = 0;
  platform::Ticks nextPresent_ = 0;
  platform::Frame frame_, composed_;
  platform::MousePointerView shownPointer_;
  bool framePresented_ = false;
  platform::Ticks buttonDownAt_ = 0;
  double lastActivityMs_ = 0;  // page clock: input, a changed frame or sound

  ConverterTimeline timeline_;
  std::vector<std::uint8_t> samples_;  // not yet sent
  platform::Ticks samplesSentAt_ = 0;
};

}  // namespace host::web
