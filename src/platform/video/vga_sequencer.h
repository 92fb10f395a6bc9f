#pragma once
// The VGA sequencer: index port 3C4h, data port 3C5h. Register 1 (clocking mode) bit 5 blanks
// the screen; register 2 (map mask) selects the planes a processor write reaches; register 4
// (memory mode) bit 3 chains the four planes into linear memory (mode 13h).

#include <array>
#include <cstdint>

#include "platform/video/indexed_registers.h"

namespace platform {

inline constexpr std::uint8_t kSeqClockingMode = 1, kSeqMapMask = 2, kSeqMemoryMode = 4;
inline constexpr int kSequencerRegisterCount = 5;

using SequencerRegisters = std::array<std::uint8_t, kSequencerRegisterCount>;

using SequencerState = IndexedRegisters<kSequencerRegisterCount>;

// The registers, open so that every video memory access reads them without a call.
extern SequencerState sequencerRegisters;
inline const SequencerState& Sequencer() { return sequencerRegisters; }
void WriteSequencer(std::uint8_t index, std::uint8_t value);
void LoadSequencer(const SequencerRegisters& registers);  // all registers, as a mode set does
void ClaimSequencerPorts();

inline std::uint8_t MapMask() { return Sequencer().registers[kSeqMapMask] & 0x0F; }
inline bool ChainFour() { return Sequencer().registers[kSeqMemoryMode] & 0x08; }
inline bool ScreenBlanked() { return Sequencer().registers[kSeqClockingMode] & 0x20; }

}  // namespace platform
