#include "platform/video/vga_crtc.h"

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
  ClaimPorts(0x3DA, 0x3DA, {ReadPort, WritePort});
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
  beam.horizontalBlank = withinLine >= kPitHz / 5 * 4;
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
