#pragma once
// Hosts for tests whose code under test waits for input: ScriptHost plays a script of input
// steps at machine times (and stops the program once the script has long run out, so code that
// does not leave fails instead of hanging); GuardedHost only ends a test that would wait for ever.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "host/common/exit_status.h"
#include "platform/pc/host_link.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/mouse.h"
#include "platform/runtime/runtime.h"
#include "support/test_machine.h"

namespace support {

// Plays its steps, each `delayMs` of machine time after the one before, from the first poll on.
// A step runs inside a host poll, where it may push input or read the machine's memory.
class ScriptHost : public OutputLink {
 public:
  ScriptHost& Then(std::uint32_t delayMs, std::function<void()> step) {
    steps_.push_back({delayMs, std::move(step)});
    return *this;
  }
  ScriptHost& Key(std::uint8_t character, std::uint8_t scanCode, std::uint32_t delayMs = 10) {
    return Then(delayMs, [=] { platform::PushKey(character, scanCode); });
  }
  ScriptHost& ExtendedKey(std::uint8_t scanCode, int times = 1, std::uint32_t delayMs = 10) {
    for (int i = 0; i < times; ++i) Key(0, scanCode, delayMs);
    return *this;
  }
  ScriptHost& Esc() { return Key(0x1B, platform::scan::Esc); }
  ScriptHost& MoveMouse(int x, int y) {
    return Then(5, [=] { platform::MouseMoveTo(x, y); });
  }
  ScriptHost& Button(platform::MouseButton button, bool down, std::uint32_t delayMs = 5) {
    return Then(delayMs, [=] { platform::MouseSetButton(button, down); });
  }
  ScriptHost& Wait(std::uint32_t ms) {
    return Then(ms, [] {});
  }

  // The number of steps played so far.
  std::size_t played() const { return next_; }
  bool finished() const { return next_ == steps_.size(); }

  platform::Ticks Poll(platform::Ticks now) override {
    if (!started_) {
      started_ = true;
      due_ = now;
    }
    while (next_ < steps_.size() && due_ + platform::MsToTicks(steps_[next_].delayMs) <= now) {
      due_ += platform::MsToTicks(steps_[next_].delayMs);
      steps_[next_++].step();
    }
    if (next_ < steps_.size()) return due_ + platform::MsToTicks(steps_[next_].delayMs);
    if (now > due_ + platform::MsToTicks(kGraceMs))
      platform::Halt(host::Code(host::ExitStatus::TimeLimit));
    return now + platform::MsToTicks(10);
  }

  static constexpr std::uint32_t kGraceMs = 2000;

 private:
  struct Step {
    std::uint32_t delayMs;
    std::function<void()> step;
  };
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  bool started_ = false;
  platform::Ticks due_ = 0;
};

// Runs `body` with `host` installed; true when it returned, false when the program stopped
// (the time limit of the host or any other stop).
template <typename Body>
bool RunWithHost(ScriptHost& host, Body body) {
  platform::SetHostLink(&host);
  bool returned = true;
  try {
    body();
  } catch (const platform::ProgramStop&) {
    returned = false;
  }
  platform::SetHostLink(nullptr);
  return returned;
}

// Ends a test that would wait for ever (a key nobody sends) through the program stop with exit
// code 124 after a minute of machine time. Watchers derive from it and override Watch.
class GuardedHost : public OutputLink {
 public:
  platform::Ticks Poll(platform::Ticks now) override {
    if (now > platform::MsToTicks(60'000)) platform::Halt(124);
    return Watch(now);
  }
  virtual platform::Ticks Watch(platform::Ticks now) { return now + platform::MsToTicks(10); }
};

}  // namespace support
