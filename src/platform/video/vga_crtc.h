#pragma once
// The CRT controller of the EGA and VGA (index port 3D4h, data port 3D5h) and input status 1
// (3DAh), and the beam timing that both the status port and the blinking follow.
//
// The beam runs on the machine clock: 31,469 lines a second, 525 lines a frame (59.94 frames a
// second). Lines 480–524 are the vertical blanking, lines 490 and 491 of them the vertical
// retrace; the last fifth of every line is the horizontal blanking. Input status 1 shows bit 0
// (display disabled: either blanking) and bit 3 (vertical retrace); reading it also sets the
// attribute controller's flip-flop back to the index.

#include <array>
#include <cstdint>

#include "platform/pc/machine.h"
#include "platform/video/indexed_registers.h"

namespace platform {

inline constexpr std::uint8_t kCrtcMaxScanLine = 0x09, kCrtcCursorStart = 0x0A,
                              kCrtcCursorEnd = 0x0B, kCrtcStartHigh = 0x0C, kCrtcStartLow = 0x0D,
                              kCrtcCursorHigh = 0x0E, kCrtcCursorLow = 0x0F;
inline constexpr int kCrtcRegisterCount = 0x19;

inline constexpr std::uint64_t kLinesPerSecond = 31'469;
inline constexpr int kLinesPerFrame = 525, kVisibleLines = 480;
inline constexpr int kRetraceFirstLine = 490, kRetraceLines = 2;

using CrtcState = IndexedRegisters<kCrtcRegisterCount>;

const CrtcState& Crtc();
void WriteCrtc(std::uint8_t index, std::uint8_t value);
void ClaimCrtcPorts();  // 3D4h, 3D5h, 3DAh
void ResetCrtc();

// A 16-bit value held in a high and a low register.
std::uint16_t CrtcWord(std::uint8_t highIndex);
void SetCrtcWord(std::uint8_t highIndex, std::uint16_t value);

struct BeamPosition {
  std::uint64_t frame = 0;  // frames since the machine started
  int line = 0;             // 0 … 524
  bool horizontalBlank = false;
  bool verticalBlank() const { return line >= kVisibleLines; }
  bool verticalRetrace() const {
    return line >= kRetraceFirstLine && line < kRetraceFirstLine + kRetraceLines;
  }
};

BeamPosition BeamAt(Ticks machineTime);

// Input status 1 at `machineTime`: bit 0 display disabled, bit 3 vertical retrace.
std::uint8_t InputStatus1(Ticks machineTime);

}  // namespace platform
