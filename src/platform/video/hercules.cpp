#include "platform/video/hercules.h"

#include <algorithm>

#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/video/vga_crtc.h"

namespace platform {
namespace {

constexpr std::uint32_t kMemoryLinear = 0xB0000;

HerculesState hercules;

bool Mapped(std::uint32_t offset) {
  return offset < kHerculesPageBytes || (hercules.configuration & 0x02);
}

std::uint8_t ReadMemory(std::uint32_t linear) {
  const std::uint32_t offset = linear - kMemoryLinear;
  return Mapped(offset) ? hercules.memory[offset] : 0xFF;
}

void WriteMemory(std::uint32_t linear, std::uint8_t value) {
  const std::uint32_t offset = linear - kMemoryLinear;
  if (Mapped(offset)) hercules.memory[offset] = value;
}

// The block lies in the claimed 64 KB; only its part in mapped pages is written.
void FillMemory(std::uint32_t linear, std::size_t count, std::uint8_t value) {
  const std::uint32_t first = linear - kMemoryLinear;
  const std::uint32_t mappedEnd =
      Mapped(kHerculesPageBytes) ? kHerculesMemoryBytes : kHerculesPageBytes;
  if (first >= mappedEnd) return;
  std::fill_n(hercules.memory.begin() + first, std::min<std::size_t>(count, mappedEnd - first),
              value);
}

std::uint8_t Status() {
  const BeamPosition beam = BeamAt(Now());
  std::uint8_t status = 0;
  if (beam.horizontalBlank) status |= 0x01;
  if (beam.verticalRetrace()) {
    status |= 0x08;
  } else {
    status |= 0x80;
  }
  return status;
}

std::uint8_t ReadPort(std::uint16_t port) {
  switch (port) {
    case 0x3B4:
    case 0x3B5:
      return hercules.crtc.ReadPort(port == 0x3B4);
    case 0x3BA:
      return Status();
    default:
      return 0xFF;  // the mode control and configuration ports are write-only
  }
}

void WritePort(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case 0x3B4:
    case 0x3B5:
      hercules.crtc.WritePort(port == 0x3B4, value, 0x1F);
      break;
    case 0x3B8:
      WriteHerculesModeControl(value);
      break;
    case 0x3BF:
      hercules.configuration = value & 0x03;
      break;
    default:
      break;
  }
}

}  // namespace

HerculesState& Hercules() { return hercules; }

void WriteHerculesModeControl(std::uint8_t value) {
  if (!(hercules.configuration & 0x01)) value &= ~0x02;
  if (!(hercules.configuration & 0x02)) value &= ~0x80;
  hercules.modeControl = value;
}

void WriteHerculesCrtc(std::uint8_t index, std::uint8_t value) { hercules.crtc.Set(index, value); }

void ClaimHercules() {
  hercules.modeControl = 0;
  hercules.configuration = 0;
  hercules.crtc = {};
  hercules.memory.fill(0);
  ClaimPorts(0x3B4, 0x3B5, {ReadPort, WritePort});
  ClaimPorts(0x3B8, 0x3B8, {ReadPort, WritePort});
  ClaimPorts(0x3BA, 0x3BA, {ReadPort, WritePort});
  ClaimPorts(0x3BF, 0x3BF, {ReadPort, WritePort});
  ClaimMemory(kMemoryLinear, kMemoryLinear + kHerculesMemoryBytes - 1,
              {ReadMemory, WriteMemory, nullptr, FillMemory});
}

}  // namespace platform
