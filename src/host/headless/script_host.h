#pragma once
// The host link that plays a script's timeline into the machine on the virtual clock: keystrokes
// go into the BIOS buffer in order, as soon as it has room (a script never loses keys to a full
// buffer), mouse moves and buttons to the driver, screenshots are rendered at once and handed to
// the shot sink, `close` stops the program as closing the window does, converter bytes go to the
// byte sink. At `wait idle` the actions after it wait until the program next asks for input and
// finds none; all later times, the deadline's included, move on by how long that took. When
// machine time reaches the deadline, ReachDeadline decides what happens: the headless runner
// stops the program there; the web page's test mode waits for the next script.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/common/run_program.h"
#include "host/headless/script.h"
#include "platform/video/video.h"

namespace host {

class ScriptHost : public FrontEndLink {
 public:
  using ShotSink =
      std::function<void(const std::string& name, const platform::IndexedFrame& frame)>;
  using ByteSink = std::function<void(platform::Ticks machineTime, std::uint8_t value)>;

  ScriptHost(ShotSink onShot, ByteSink onByte)
      : onShot_(std::move(onShot)), onByte_(std::move(onByte)) {}

  // Adds the script's actions, its times counted from machine time `start`, and returns the time
  // its last command is reached (idle waits counted as 0).
  platform::Ticks Append(const Script& script, platform::Ticks start);
  // The deadline in machine time as it stands now; later idle waits move it on.
  void SetDeadline(platform::Ticks deadline) { deadline_ = deadline - shift_; }
  platform::Ticks Deadline() const { return deadline_ + shift_; }

  platform::Ticks Poll(platform::Ticks machineNow) override;
  bool InputIdle(platform::Ticks machineNow) override;
  void ConverterByte(platform::Ticks machineTime, std::uint8_t value) override;

 protected:
  // Machine time reached the deadline: stop the program, or move the deadline on (after
  // appending more actions).
  virtual void ReachDeadline(platform::Ticks machineNow) = 0;

 private:
  struct QueuedKey {
    bool ctrlBreak;
    ScriptKey key;
  };

  platform::Ticks TimeOf(std::size_t action) const { return actions_[action].time + shift_; }
  void RunDue(platform::Ticks machineNow);
  void Perform(const ScriptAction& action);
  void DeliverKeys();

  ShotSink onShot_;
  ByteSink onByte_;
  std::vector<ScriptAction> actions_;  // in time order, at their times before idle waits
  std::size_t next_ = 0;
  std::deque<QueuedKey> keys_;
  platform::Ticks deadline_ = 0;  // before idle waits
  bool waitingForIdle_ = false;
  platform::Ticks idleFrom_ = 0;  // the machine time the idle wait began at
  platform::Ticks shift_ = 0;     // how much later than written the actions come, from idle waits
};

}  // namespace host
