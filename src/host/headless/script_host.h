#pragma once
// The host link that plays a script's timeline into the machine on the virtual clock: keystrokes
// go into the BIOS buffer in order, as soon as it has room (a script never loses keys to a full
// buffer), mouse moves and buttons to the driver, screenshots are rendered at once and handed to
// the shot sink, `close` stops the program as closing the window does, converter bytes go to the
// byte sink. When machine time reaches the deadline, ReachDeadline decides what happens: the
// headless runner stops the program there; the web page's test mode waits for the next script.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/headless/script.h"
#include "platform/pc/host_link.h"
#include "platform/video/video.h"

namespace host {

class ScriptHost : public platform::HostLink {
 public:
  using ShotSink = std::function<void(const std::string& name, const platform::Frame& frame)>;
  using ByteSink = std::function<void(platform::Ticks machineTime, std::uint8_t value)>;

  ScriptHost(ShotSink onShot, ByteSink onByte)
      : onShot_(std::move(onShot)), onByte_(std::move(onByte)) {}

  // Adds the script's actions, its times counted from `start`, and returns the time its last
  // command is reached.
  platform::Ticks Append(const Script& script, platform::Ticks start);
  void SetDeadline(platform::Ticks deadline) { deadline_ = deadline; }

  platform::Ticks Poll(platform::Ticks machineNow) override;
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

  void RunDue(platform::Ticks machineNow);
  void Perform(const ScriptAction& action);
  void DeliverKeys();

  ShotSink onShot_;
  ByteSink onByte_;
  std::vector<ScriptAction> actions_;  // in time order
  std::size_t next_ = 0;
  std::deque<QueuedKey> keys_;
  platform::Ticks deadline_ = 0;
};

}  // namespace host
