#pragma once
// The menu shell on a test machine: the shell's tests drive the menu pass by pass on a memory disk
// holding a menu built in code and a background picture with six button faces; rows of the list are
// checked at colour numbers.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/host_link.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/mouse.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/graph.h"
#include "platform/runtime/machine_reset.h"
#include "platform/runtime/runtime.h"
#include "shell/menu_catalogue.h"
#include "shell/menu_screen.h"
#include "support/menu_fixture.h"
#include "support/pcx_fixture.h"
#include "support/script_host.h"
#include "support/test_machine.h"

namespace support {

using fixtures::MenuLine;
using platform::GetPixel;

inline constexpr std::uint8_t kGrey = 7, kTitle = 12, kPlain = 1;

inline const fixtures::MenuBackground& Background() {
  static const fixtures::MenuBackground background = fixtures::MakeMenuBackground();
  return background;
}

inline const std::vector<std::uint8_t>& BackgroundFile() {
  static const std::vector<std::uint8_t> file = fixtures::MakePcxFile(Background().picture);
  return file;
}

inline int TitleX(const std::string& title) { return (640 - 8 * int(title.size())) / 2; }

class MenuTest : public TestMachine {
 protected:
  void SetUp() override { Restart(platform::MachineConfig{}); }

  // A fresh machine for `config` with the guard as its host.
  void Restart(const platform::MachineConfig& config) {
    TestMachine::Restart(config);
    platform::SetHostLink(&guard_);
  }
  void TearDown() override { platform::SetHostLink(nullptr); }

  // Runs passes with `watcher` as the host, then the guard again.
  Stop WatchedPasses(GuardedHost& watcher, int count) {
    platform::SetHostLink(&watcher);
    Stop stop = Passes(count);
    platform::SetHostLink(&guard_);
    return stop;
  }

  void Mount(const std::vector<MenuLine>& lines,
             std::map<std::string, std::vector<std::uint8_t>> more = {}) {
    more["menu.dat"] = fixtures::MenuFile(lines);
    more["bestmenu.pcx"] = BackgroundFile();
    platform::MountMemory(more);
  }

  void Start(const std::vector<MenuLine>& lines,
             std::map<std::string, std::vector<std::uint8_t>> more = {}) {
    lines_ = lines;
    Mount(lines, std::move(more));
    shell::catalogue = shell::MenuCatalogue{};
    shell::StartShell();
  }

  Stop Passes(int count) {
    return CatchStop([count] {
      for (int i = 0; i < count; ++i) shell::MenuInputPass();
    });
  }

  // An extended key gives 0 in one pass and its scan code in the next.
  void ExtendedKey(std::uint8_t scanCode) {
    platform::PushKey(0, scanCode);
    EXPECT_FALSE(Passes(2).stopped);
  }

  Stop Click(int x, int y, int passes = 1) {
    platform::MouseMoveTo(x, y);
    platform::MouseSetButton(platform::MouseButton::Left, true);
    Stop stop = Passes(passes);
    platform::MouseSetButton(platform::MouseButton::Left, false);
    return stop;
  }

  std::uint8_t TitleColourOf(int index) const {
    return lines_[index].kind == 'n' ? kPlain : kTitle;
  }

  // Row r of the list shows entry `index` (or nothing for -1), with or without the bar of
  // colour `bar` over it.
  void ExpectRow(int row, int index, int bar = 0) {
    SCOPED_TRACE(::testing::Message() << "row " << row << " entry " << index);
    int top = 217 + 15 * row;
    std::string title = index >= 0 ? lines_[index].title : "";
    std::uint8_t titleColour = index >= 0 ? TitleColourOf(index) : 0;
    int x1 = TitleX(title), x2 = x1 + 8 * int(title.size()) - 1;
    int titlePixels = 0;
    for (int y = top; y <= top + 14; ++y) {
      for (int x = 3; x <= 636; ++x) {
        bool inBar = bar != 0 && x >= 40 && x <= 600;
        bool inTitle = x >= x1 && x <= x2 && y >= top + 3 && y <= top + 10;
        std::uint8_t colour = std::uint8_t(GetPixel(x, y));
        std::uint8_t grey = inBar ? std::uint8_t(kGrey ^ bar) : kGrey;
        std::uint8_t ink = inBar ? std::uint8_t(titleColour ^ bar) : titleColour;
        if (inTitle && colour == ink && colour != grey) {
          ++titlePixels;
        } else {
          ASSERT_EQ(colour, grey) << "x " << x << " y " << y;
        }
      }
    }
    if (!title.empty()) {
      EXPECT_GT(titlePixels, 8 * int(title.size()));
    }
  }

  std::vector<MenuLine> lines_;
  GuardedHost guard_;
};

inline std::vector<MenuLine> Entries(int count, char kind = 'a') {
  return fixtures::NumberedEntries(count, kind);
}

// Picture entries whose files are missing: the stop message names the entry that was chosen.
inline std::vector<MenuLine> PictureEntries(int count) { return Entries(count, 'p'); }

}  // namespace support
