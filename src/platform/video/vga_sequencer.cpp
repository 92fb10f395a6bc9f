#include "platform/video/vga_sequencer.h"

#include "platform/pc/ports.h"

namespace platform {

SequencerState sequencerRegisters;

namespace {

std::uint8_t ReadPort(std::uint16_t port) { return sequencerRegisters.ReadPort(port == 0x3C4); }

void WritePort(std::uint16_t port, std::uint8_t value) {
  sequencerRegisters.WritePort(port == 0x3C4, value, 0x07);
}

}  // namespace

void WriteSequencer(std::uint8_t index, std::uint8_t value) {
  sequencerRegisters.Set(index, value);
}

void LoadSequencer(const SequencerRegisters& registers) {
  sequencerRegisters.registers = registers;
}

void ClaimSequencerPorts() {
  sequencerRegisters = {};
  ClaimPorts(0x3C4, 0x3C5, {ReadPort, WritePort});
}

}  // namespace platform
