#pragma once
// A block of registers behind an index port and a data port (sequencer, graphics controller, CRT
// controllers): the index port selects a register, the data port reads or writes it. Indexes
// past the block read FFh and ignore writes.

#include <array>
#include <cstdint>

namespace platform {

template <int Count>
struct IndexedRegisters {
  std::uint8_t index = 0;
  std::array<std::uint8_t, Count> registers{};

  std::uint8_t Get(std::uint8_t at) const { return at < Count ? registers[at] : 0xFF; }
  void Set(std::uint8_t at, std::uint8_t value) {
    if (at < Count) registers[at] = value;
  }

  // A port access; `indexMask` keeps the index bits the hardware decodes.
  std::uint8_t ReadPort(bool indexPort) const { return indexPort ? index : Get(index); }
  void WritePort(bool indexPort, std::uint8_t value, std::uint8_t indexMask) {
    if (indexPort) {
      index = value & indexMask;
    } else {
      Set(index, value);
    }
  }
};

}  // namespace platform
