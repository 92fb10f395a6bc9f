#include "host/headless/script_host.h"

#include <algorithm>

#include "host/common/exit_status.h"
#include "platform/pc/keyboard.h"
#include "platform/runtime/runtime.h"

namespace host {
namespace {

using platform::Ticks;

constexpr Ticks kKeyRetryTicks = platform::MsToTicks(1);

}  // namespace

Ticks ScriptHost::Append(const Script& script, Ticks start) {
  for (ScriptAction action : script.actions) {
    action.time = action.time + start - shift_;
    actions_.push_back(std::move(action));
  }
  return start + script.endTime;
}

Ticks ScriptHost::Poll(Ticks machineNow) {
  // The commands due now run first, so a last shot is taken even with a time limit of 0.
  RunDue(machineNow);
  while (machineNow >= Deadline()) {
    ReachDeadline(machineNow);
    RunDue(machineNow);
  }
  Ticks wanted = Deadline();
  if (!waitingForIdle_ && next_ < actions_.size()) wanted = std::min(wanted, TimeOf(next_));
  if (!keys_.empty()) wanted = std::min(wanted, machineNow + kKeyRetryTicks);
  return wanted;
}

// Ends a `wait idle` once every key of the script before it has reached the buffer.
bool ScriptHost::InputIdle(Ticks machineNow) {
  if (!waitingForIdle_ || !keys_.empty()) return false;
  waitingForIdle_ = false;
  shift_ += machineNow - idleFrom_;
  return true;
}

void ScriptHost::ConverterByte(Ticks machineTime, std::uint8_t value) {
  if (onByte_) onByte_(machineTime, value);
}

void ScriptHost::RunDue(Ticks machineNow) {
  DeliverKeys();
  while (!waitingForIdle_ && next_ < actions_.size() && TimeOf(next_) <= machineNow)
    Perform(actions_[next_++]);
  DeliverKeys();
}

void ScriptHost::Perform(const ScriptAction& action) {
  switch (action.kind) {
    case ScriptAction::Kind::Key:
      keys_.push_back({false, action.key});
      break;
    case ScriptAction::Kind::CtrlBreak:
      keys_.push_back({true, {}});
      break;
    case ScriptAction::Kind::MouseMove:
      platform::MouseMoveTo(action.x, action.y);
      break;
    case ScriptAction::Kind::MouseButton:
      platform::MouseSetButton(action.button, action.down);
      break;
    case ScriptAction::Kind::Shot: {
      platform::IndexedFrame frame;
      platform::RenderFrame(frame);
      onShot_(action.shotName, frame);
      break;
    }
    case ScriptAction::Kind::Close:
      platform::Halt(host::Code(host::ExitStatus::Success));
    case ScriptAction::Kind::WaitIdle:
      waitingForIdle_ = true;
      idleFrom_ = action.time + shift_;
  }
}

void ScriptHost::DeliverKeys() {
  while (!keys_.empty() && platform::BufferedKeys() < platform::kKeyBufferSize) {
    const QueuedKey queued = keys_.front();
    keys_.pop_front();
    if (queued.ctrlBreak) {
      platform::PressCtrlBreak();
    } else {
      platform::PushKey(queued.key.character, queued.key.scanCode);
    }
  }
}

}  // namespace host
