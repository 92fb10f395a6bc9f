#include "platform/vga_sequencer.h"

#include "platform/ports.h"

namespace platform {
namespace {

SequencerState sequencer;

std::uint8_t ReadPort(std::uint16_t port) { return sequencer.ReadPort(port == 0x3C4); }

void WritePort(std::uint16_t port, std::uint8_t value) {
  sequencer.WritePort(port == 0x3C4, value, 0x07);
}

}  // namespace

const SequencerState& Sequencer() { return sequencer; }

void WriteSequencer(std::uint8_t index, std::uint8_t value) { sequencer.Set(index, value); }

void LoadSequencer(const SequencerRegisters& registers) { sequencer.registers = registers; }

void ClaimSequencerPorts() {
  sequencer = {};
  ClaimPorts(0x3C4, 0x3C5, {ReadPort, WritePort});
}

}  // namespace platform
