#include "host/web/page_host.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>

#include "host/common/exit_status.h"
#include "host/common/picture.h"
#include "host/web/browser.h"
#include "host/web/page_state.h"
#include "platform/pc/keyboard.h"
#include "platform/runtime/runtime.h"

namespace host::web {
namespace {

using platform::Ticks;

constexpr Ticks kPresentPeriod = platform::kPitHz / 60;
constexpr Ticks kSendPeriod = platform::MsToTicks(50);
constexpr std::size_t kSendSamples = kConverterRateHz / 20;
constexpr int kHiddenSleepMs = 200;
constexpr Ticks kMinPress = platform::MsToTicks(50);
// Sleeps shorter than a few milliseconds cost more in waking than they save (longer ones keep a
// screen being drawn behind its machine time); an idle page sleeps longer still.
constexpr double kMinSleepMs = 5, kIdleSleepMs = 250, kIdleAfterMs = 500;

bool SamePointer(const platform::MousePointerView& a, const platform::MousePointerView& b) {
  return a.visible == b.visible && a.textMode == b.textMode && a.frameX == b.frameX &&
         a.frameY == b.frameY;
}

}  // namespace

PageHost::PageHost() : startMs_(PageNowMs()) {}

Ticks PageHost::Poll(Ticks machineNow) {
  if (Page().nextDisk) platform::Halt(host::Code(host::ExitStatus::Success));
  DeliverInput(machineNow);
  if (machineNow >= nextPresent_) {
    PresentWhenChanged();
    nextPresent_ = machineNow + kPresentPeriod;
  }
  SendSamples(machineNow);
  return nextPresent_;
}

Ticks PageHost::HostNow() {
  return Ticks((PageNowMs() - startMs_ - pausedMs_) * (platform::kPitHz / 1000.0));
}

void PageHost::SleepUntil(Ticks hostTime) {
  const Ticks now = HostNow();
  const double ms = hostTime > now ? double(hostTime - now) * 1000.0 / platform::kPitHz : 0;
  const bool idle = PageNowMs() - lastActivityMs_ > kIdleAfterMs;
  SleepOrInput(std::max(ms, idle ? kIdleSleepMs : kMinSleepMs));
  while ((PageHidden() || Page().paused) && !Page().nextDisk) {
    const double before = PageNowMs();
    SleepOrInput(kHiddenSleepMs);
    pausedMs_ += PageNowMs() - before;
  }
}

void PageHost::ConverterByte(Ticks machineTime, std::uint8_t value) {
  timeline_.Byte(machineTime, value, samples_);
}

void PageHost::DeliverInput(Ticks machineNow) {
  std::deque<PageInput>& input = Page().input;
  if (!input.empty()) lastActivityMs_ = PageNowMs();
  while (!input.empty()) {
    const PageInput event = input.front();
    const bool release = event.kind == PageInput::Kind::MouseButton && !event.down;
    if (release && machineNow < buttonDownAt_ + kMinPress) return;
    input.pop_front();
    switch (event.kind) {
      case PageInput::Kind::Key:
        platform::PushKey(event.key.character, event.key.scanCode);
        break;
      case PageInput::Kind::CtrlBreak:
        platform::PressCtrlBreak();
        break;
      case PageInput::Kind::MouseMove:
        platform::MouseMoveToPixel(event.frameX, event.frameY);
        break;
      case PageInput::Kind::MouseButton:
        if (event.down) buttonDownAt_ = machineNow;
        platform::MouseSetButton(event.button, event.down);
        break;
    }
  }
}

void PageHost::PresentWhenChanged() {
  const bool pictureChanged = platform::RenderFrameIfChanged(frame_);
  const platform::MousePointerView pointer = platform::MousePointer();
  if (framePresented_ && !pictureChanged && SamePointer(pointer, shownPointer_)) return;
  shownPointer_ = pointer;
  framePresented_ = true;
  lastActivityMs_ = PageNowMs();
  composed_ = frame_;
  host::DrawPointer(composed_, pointer);
  PresentFrame(composed_);
}

// Silence before the first sound of a block is left out: it needs no playing, and a long pause
// before the music starts must not hold the music back.
void PageHost::SendSamples(Ticks machineNow) {
  if (samples_.empty()) return;
  if (samples_.size() < kSendSamples && machineNow - samplesSentAt_ < kSendPeriod) return;
  samplesSentAt_ = machineNow;
  const auto sound = std::find_if(samples_.begin(), samples_.end(),
                                  [](std::uint8_t sample) { return sample != kConverterSilence; });
  if (sound != samples_.end()) {
    lastActivityMs_ = PageNowMs();
    const std::uint64_t start = timeline_.SamplesEmitted() - std::uint64_t(samples_.end() - sound);
    PlaySamples(start, &*sound, std::size_t(samples_.end() - sound));
  }
  samples_.clear();
}

}  // namespace host::web
