#include "platform/video/vga_crtc.h"

#include <algorithm>

#include "platform/pc/machine_events.h"
#include "platform/pc/ports.h"
#include "platform/video/vga_attribute.h"

namespace platform {
namespace {

CrtcState crtc;

std::uint8_t ReadPort(std::uint16_t port) {
  if (port != 0x3DA) return crtc.ReadPort(port == 0x3D4);
  ResetAttributeFlipFlop();
  return InputStatus1(Now());
}

// Where in a line the horizontal blanking starts, in PIT ticks × lines per second.
constexpr std::uint64_t kBlankWithinLine = kPitHz / 5 * 4;

Ticks CeilDiv(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }
// Machine times at which line n (counted from the start) begins and its blanking begins.
Ticks LineStart(std::uint64_t n) { return CeilDiv(n * kPitHz, kLinesPerSecond); }
Ticks LineBlankStart(std::uint64_t n) {
  return CeilDiv(n * kPitHz + kBlankWithinLine, kLinesPerSecond);
}

// Input status 1 shows 00h on a visible line's picture, 01h in its horizontal blanking and on
// the vertical blanking's lines, 09h in the vertical retrace: the search goes from region to
// region and, on visible lines, to the first line whose part matches.
Ticks InputStatusMatch(std::uint16_t, std::uint8_t mask, std::uint8_t wanted, Ticks from) {
  const auto matches = [&](std::uint8_t status) { return (status & mask) == wanted; };
  const bool picture = matches(0x00), blank = matches(0x01), retrace = matches(0x09);
  if (!picture && !blank && !retrace) return kNever;
  std::uint64_t n = from * kLinesPerSecond / kPitHz;
  for (;;) {
    const int line = int(n % kLinesPerFrame);
    const std::uint64_t frameStart = n - std::uint64_t(line);
    if (line < kVisibleLines) {
      if (!picture && !blank) {
        n = frameStart + kRetraceFirstLine;
        continue;
      }
      const Ticks blankStart = LineBlankStart(n);
      if (picture && from < blankStart) return std::max(from, LineStart(n));
      if (blank) return std::max(from, blankStart);
      ++n;
    } else if (line >= kRetraceFirstLine && line < kRetraceFirstLine + kRetraceLines) {
      if (retrace) return std::max(from, LineStart(n));
      n = frameStart + kRetraceFirstLine + kRetraceLines;
    } else {
      if (blank) return std::max(from, LineStart(n));
      n = frameStart + (line < kRetraceFirstLine ? kRetraceFirstLine : kLinesPerFrame);
    }
  }
}

void WritePort(std::uint16_t port, std::uint8_t value) {
  // 3DAh written is the feature control register, which drives nothing here.
  if (port != 0x3DA) crtc.WritePort(port == 0x3D4, value, 0x1F);
}

}  // namespace

const CrtcState& Crtc() { return crtc; }

void WriteCrtc(std::uint8_t index, std::uint8_t value) { crtc.Set(index, value); }

void ResetCrtc() { crtc = {}; }

void ClaimCrtcPorts() {
  ResetCrtc();
  ClaimPorts(0x3D4, 0x3D5, {ReadPort, WritePort});
  ClaimPorts(0x3DA, 0x3DA, {ReadPort, WritePort, InputStatusMatch});
}

std::uint16_t CrtcWord(std::uint8_t highIndex) {
  return std::uint16_t(crtc.registers[highIndex] << 8 | crtc.registers[highIndex + 1]);
}

void SetCrtcWord(std::uint8_t highIndex, std::uint16_t value) {
  crtc.registers[highIndex] = std::uint8_t(value >> 8);
  crtc.registers[highIndex + 1] = std::uint8_t(value);
}

BeamPosition BeamAt(Ticks machineTime) {
  const std::uint64_t scaled = machineTime * kLinesPerSecond;
  const std::uint64_t lines = scaled / kPitHz;
  const std::uint64_t withinLine = scaled % kPitHz;
  BeamPosition beam;
  beam.frame = lines / kLinesPerFrame;
  beam.line = int(lines % kLinesPerFrame);
  beam.horizontalBlank = withinLine >= kBlankWithinLine;
  return beam;
}

std::uint8_t InputStatus1(Ticks machineTime) {
  const BeamPosition beam = BeamAt(machineTime);
  std::uint8_t status = 0;
  if (beam.horizontalBlank || beam.verticalBlank()) status |= 0x01;
  if (beam.verticalRetrace()) status |= 0x08;
  return status;
}

}  // namespace platform
