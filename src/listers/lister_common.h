#pragma once
// What both listers do alike: call the mouse driver and expand TABs.

#include <cstddef>
#include <cstdint>

#include "platform/pc/interrupts.h"
#include "platform/runtime/short_string.h"

namespace listers {

// A mouse driver function that takes no arguments (INT 33h, AX = function).
inline void MouseCall(std::uint16_t function) {
  platform::Registers regs;
  regs.ax = function;
  platform::Intr(0x33, regs);
}

// Replaces each TAB by eight spaces (no tab stops), the line cut at its capacity after each
// insertion.
template <std::size_t N>
void ExpandTabs(platform::ShortString<N>& line) {
  while (std::size_t at = platform::Pos('\t', line)) {
    platform::Delete(line, at, 1);
    platform::Insert("        ", line, at);
  }
}

}  // namespace listers
