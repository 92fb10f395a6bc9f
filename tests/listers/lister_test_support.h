#pragma once
// Helpers for the listers' tests: a host that plays a script of input steps at machine times
// while a lister's loop runs (and stops the program when the script has run out long ago, so a
// lister that does not leave fails instead of hanging), text files made in code, and readers of
// text memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/pc/host_link.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/pc/mouse.h"
#include "platform/runtime/runtime.h"

namespace lister_test {

using Bytes = std::vector<std::uint8_t>;

// Lines joined by CR LF, each followed by one (`lastEnded` false leaves the last line open).
inline Bytes DosText(const std::vector<std::string>& lines, bool lastEnded = true) {
  Bytes out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out.insert(out.end(), lines[i].begin(), lines[i].end());
    if (i + 1 < lines.size() || lastEnded) {
      out.push_back('\r');
      out.push_back('\n');
    }
  }
  return out;
}

// Plays its steps, each `delayMs` of machine time after the one before, from the first poll on.
// A step runs inside a host poll, where it may push input or read the machine's memory.
class ScriptHost : public platform::HostLink {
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
    if (now > due_ + platform::MsToTicks(kGraceMs)) platform::Halt(kTimeLimitExitCode);
    return now + platform::MsToTicks(10);
  }

  static constexpr std::uint32_t kGraceMs = 2000;
  static constexpr int kTimeLimitExitCode = 124;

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

struct Stopped {
  int exitCode = -1;   // -1: the body returned
  std::string output;  // what went to standard output meanwhile
};

// Runs `body` without a host, catching the program stop.
template <typename Body>
Stopped CatchStop(Body body) {
  Stopped result;
  testing::internal::CaptureStdout();
  try {
    body();
  } catch (const platform::ProgramStop& stop) {
    result.exitCode = stop.exitCode;
  }
  result.output = testing::internal::GetCapturedStdout();
  return result;
}

// Text memory of 80×25 colour text.
inline std::uint8_t CharAt(int column, int row) {
  return platform::MemRead(0xB800, std::uint16_t(((row - 1) * 80 + column - 1) * 2));
}
inline std::uint8_t AttrAt(int column, int row) {
  return platform::MemRead(0xB800, std::uint16_t(((row - 1) * 80 + column - 1) * 2 + 1));
}
inline std::string RowText(int row, int fromColumn = 1, int count = 80) {
  std::string text;
  for (int c = fromColumn; c < fromColumn + count; ++c) text += char(CharAt(c, row));
  return text;
}

}  // namespace lister_test
