#include "platform/video/vga_attribute.h"

#include "platform/pc/ports.h"

namespace platform {
namespace {

AttributeState attribute;

std::uint8_t RegisterAtIndex() {
  const int index = attribute.index & 0x1F;
  return index < kAttributeRegisterCount ? attribute.registers[index] : 0;
}

std::uint8_t ReadPort(std::uint16_t port) {
  return port == 0x3C0 ? attribute.index : RegisterAtIndex();
}

void WritePort(std::uint16_t port, std::uint8_t value) {
  if (port != 0x3C0) return;
  if (attribute.expectsValue) {
    WriteAttribute(attribute.index & 0x1F, value);
  } else {
    attribute.index = value & 0x3F;
  }
  attribute.expectsValue = !attribute.expectsValue;
}

}  // namespace

const AttributeState& AttributeController() { return attribute; }

void WriteAttribute(std::uint8_t index, std::uint8_t value) {
  if (index < kAttributeRegisterCount) attribute.registers[index] = value;
}

void ResetAttributeFlipFlop() { attribute.expectsValue = false; }

void ResetAttributeController() { attribute = {}; }

void ClaimAttributePorts(bool readable) {
  ResetAttributeController();
  ClaimPorts(0x3C0, readable ? 0x3C1 : 0x3C0, {ReadPort, WritePort});
}

}  // namespace platform
