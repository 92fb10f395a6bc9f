#pragma once
// The headless script: one command a line, `#` starting a comment (outside a quoted text), times
// such as 250ms, 2s or 1.5s. ParseScript turns it into a timeline of actions, each at the machine
// time its turn comes: `wait` moves the time on, `click` takes 50 ms between press and release,
// every other command happens at the time reached so far. `wait idle` holds the actions after it
// until the program next waits for input; their times then count from there (the runner shifts
// them). See docs/headless-script.md.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/headless/script_keys.h"
#include "platform/pc/machine.h"
#include "platform/pc/mouse.h"

namespace host {

struct ScriptAction {
  enum class Kind { Key, CtrlBreak, MouseMove, MouseButton, Shot, Close, WaitIdle };
  Kind kind = Kind::Key;
  platform::Ticks time = 0;
  ScriptKey key{};                                             // Key
  int x = 0, y = 0;                                            // MouseMove
  platform::MouseButton button = platform::MouseButton::Left;  // MouseButton
  bool down = false;                                           // MouseButton
  std::string shotName{};                                      // Shot
};

struct Script {
  std::vector<ScriptAction> actions;  // in time order
  platform::Ticks endTime = 0;        // the time reached after the last command, idle waits as 0
};

class ScriptError : public std::runtime_error {
 public:
  ScriptError(int line, const std::string& message)
      : std::runtime_error("script line " + std::to_string(line) + ": " + message), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

inline constexpr platform::Ticks kClickHoldTicks = platform::MsToTicks(50);

// Throws ScriptError for the first line that is not a valid command.
Script ParseScript(std::string_view text);

// Adds the actions of `more` to `script` as if its text followed the text of `script`.
void AppendScript(Script& script, const Script& more);

}  // namespace host
