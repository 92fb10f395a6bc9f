#include "platform/video/vga_graphics.h"

#include "platform/pc/ports.h"

namespace platform {

GraphicsState graphicsRegisters;

namespace {

enum class LogicalFunction { Copy, And, Or, Xor };

constexpr std::uint32_t Broadcast(std::uint8_t byte) { return byte * 0x01010101u; }

std::uint8_t RotateRight(std::uint8_t value, int count) {
  return count == 0 ? value : std::uint8_t((value >> count) | (value << (8 - count)));
}

std::uint32_t Combine(LogicalFunction function, std::uint32_t data, std::uint32_t latches) {
  switch (function) {
    case LogicalFunction::Copy:
      return data;
    case LogicalFunction::And:
      return data & latches;
    case LogicalFunction::Or:
      return data | latches;
    case LogicalFunction::Xor:
      return data ^ latches;
  }
  return data;
}

std::uint8_t ReadPort(std::uint16_t port) { return graphicsRegisters.ReadPort(port == 0x3CE); }

void WritePort(std::uint16_t port, std::uint8_t value) {
  graphicsRegisters.WritePort(port == 0x3CE, value, 0x0F);
}

}  // namespace

void WriteGraphics(std::uint8_t index, std::uint8_t value) { graphicsRegisters.Set(index, value); }

void LoadGraphics(const GraphicsRegisters& registers) { graphicsRegisters.registers = registers; }

void ClaimGraphicsPorts() {
  graphicsRegisters = {};
  ClaimPorts(0x3CE, 0x3CF, {ReadPort, WritePort});
}

std::uint32_t GraphicsWriteData(std::uint8_t cpuByte, std::uint32_t latches) {
  const GraphicsRegisters& r = graphicsRegisters.registers;
  const int rotation = r[kGcDataRotate] & 7;
  const auto function = LogicalFunction((r[kGcDataRotate] >> 3) & 3);
  const std::uint32_t setReset = ExpandPlaneBits(r[kGcSetReset]);
  std::uint8_t bitMask = r[kGcBitMask];
  std::uint32_t data = 0;
  switch (r[kGcMode] & 3) {
    case 0: {  // processor byte, rotated, or set/reset where enabled
      const std::uint32_t enabled = ExpandPlaneBits(r[kGcEnableSetReset]);
      data = (Broadcast(RotateRight(cpuByte, rotation)) & ~enabled) | (setReset & enabled);
      break;
    }
    case 1:  // the latches unchanged
      return latches;
    case 2:  // bits 0–3 of the processor byte as a colour
      data = ExpandPlaneBits(cpuByte);
      break;
    case 3:  // set/reset as the colour, the rotated processor byte narrows the bit mask
      bitMask &= RotateRight(cpuByte, rotation);
      data = setReset;
      break;
  }
  data = Combine(function, data, latches);
  const std::uint32_t mask = Broadcast(bitMask);
  return (data & mask) | (latches & ~mask);
}

std::uint8_t GraphicsReadData(std::uint32_t latches, int plane) {
  const GraphicsRegisters& r = graphicsRegisters.registers;
  if (!(r[kGcMode] & 0x08)) return PlaneByte(latches, plane);
  // Read mode 1: a bit is set where the pixel's colour matches the compare colour in every
  // plane that "colour don't care" includes.
  const std::uint32_t differs =
      (latches ^ ExpandPlaneBits(r[kGcColourCompare])) & ExpandPlaneBits(r[kGcColourDontCare]);
  const std::uint8_t any =
      PlaneByte(differs, 0) | PlaneByte(differs, 1) | PlaneByte(differs, 2) | PlaneByte(differs, 3);
  return std::uint8_t(~any);
}

}  // namespace platform
