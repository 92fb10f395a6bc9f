#pragma once
// What the page's script hands to the program between its steps: input events, a newly chosen
// disk, and in test mode the next script. The page's calls (page_calls.cpp) only queue; the host
// links take the queued items at their next poll, on the program's own path.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/headless/script.h"
#include "host/web/key_map.h"
#include "platform/pc/mouse.h"
#include "platform/runtime/disk_source.h"

namespace host::web {

struct PageInput {
  enum class Kind { Key, CtrlBreak, MouseMove, MouseButton };
  Kind kind = Kind::Key;
  BiosKey key{};                                               // Key
  int frameX = 0, frameY = 0;                                  // MouseMove
  platform::MouseButton button = platform::MouseButton::Left;  // MouseButton
  bool down = false;                                           // MouseButton
};

// A disk chosen on the page (the demo disk among them, which the page holds or fetches): files by
// their paths in the disk (while filling) and then the disk chosen among them (a disk image they
// hold, or the files themselves).
struct ChosenDisk {
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::unique_ptr<platform::DiskSource> source;
};

struct PageState {
  bool testMode = false;
  bool fastPace = false;  // ?pace=fast: the machine charges only each platform call's cost
  bool paused = false;    // the Pause key: the machine stands still
  std::deque<PageInput> input;
  ChosenDisk filling;                  // the files handed over so far for the next disk
  std::optional<ChosenDisk> nextDisk;  // chosen, not yet mounted
  std::optional<Script> nextScript;    // test mode: handed to diskmagTest.run, not yet begun
  std::string programOutput;           // what the program of the run left at its stop, UTF-8
};

PageState& Page();

}  // namespace host::web
