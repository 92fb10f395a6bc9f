#include "platform/vga_sequencer.h"

#include "platform/ports.h"

namespace platform {
namespace {

SequencerState sequencer;

std::uint8_t ReadPort(std::uint16_t port) {
  if (port == 0x3C4) return sequencer.index;
  return sequencer.index < kSequencerRegisterCount ? sequencer.registers[sequencer.index] : 0xFF;
}

void WritePort(std::uint16_t port, std::uint8_t value) {
  if (port == 0x3C4) {
    sequencer.index = value & 0x07;
  } else {
    WriteSequencer(sequencer.index, value);
  }
}

}  // namespace

const SequencerState& Sequencer() { return sequencer; }

void WriteSequencer(std::uint8_t index, std::uint8_t value) {
  if (index < kSequencerRegisterCount) sequencer.registers[index] = value;
}

void LoadSequencer(const SequencerRegisters& registers) { sequencer.registers = registers; }

void ClaimSequencerPorts() {
  sequencer = {};
  ClaimPorts(0x3C4, 0x3C5, {ReadPort, WritePort});
}

}  // namespace platform
