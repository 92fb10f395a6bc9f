#include "fake_ports.h"

#include "platform/pc/ports.h"

namespace musictest {

FakeBus bus;

namespace {

struct CardState {
  bool inReset = false;
  bool answerWaiting = false;
  int statusPolls = 0;
  int writePolls = 0;
  int busyLeft = 0;  // polls still busy after the last byte written
};

std::array<CardState, 6> cardStates;

int CardIndex(std::uint16_t port) { return (port - 0x210) >> 4; }

std::uint8_t ReadCardPort(std::uint16_t port) {
  const int index = CardIndex(port);
  const FakeCard& card = bus.cards[std::size_t(index)];
  CardState& state = cardStates[std::size_t(index)];
  std::uint8_t value = 0xFF;
  if (card.present) {
    switch (port & 0x0F) {
      case 0x0E:
        value = state.answerWaiting && state.statusPolls++ >= card.answerAfterPolls ? 0xFF : 0x7F;
        break;
      case 0x0A:
        value = state.answerWaiting ? card.answer : 0x00;
        state.answerWaiting = false;
        break;
      case 0x0C:
        if (state.busyLeft > 0) {
          --state.busyLeft;
          value = 0xFF;
        } else {
          value = card.busyForever || state.writePolls++ < card.busyPolls ? 0xFF : 0x7F;
        }
        break;
      default:
        break;
    }
  }
  bus.log.push_back(In(port, value));
  return value;
}

void WriteCardPort(std::uint16_t port, std::uint8_t value) {
  bus.log.push_back(Out(port, value));
  const int index = CardIndex(port);
  CardState& state = cardStates[std::size_t(index)];
  if ((port & 0x0F) == 0x0C) state.busyLeft = bus.cards[std::size_t(index)].busyAfterWritePolls;
  if ((port & 0x0F) != 0x06) return;
  if (value == 1) {
    state = CardState{};
    state.inReset = true;
  } else if (state.inReset) {
    state.inReset = false;
    state.answerWaiting = true;
  }
}

std::uint8_t ReadSystemPort(std::uint16_t port) {
  std::uint8_t value = 0xFF;
  if (port == 0x21) value = bus.interruptMask;
  if (port == 0x61) value = bus.systemControl;
  bus.log.push_back(In(port, value));
  return value;
}

void WriteSystemPort(std::uint16_t port, std::uint8_t value) {
  bus.log.push_back(Out(port, value));
  if (port == 0x21) bus.interruptMask = value;
  if (port == 0x61) bus.systemControl = value;
}

}  // namespace

void ClaimCards(const std::array<FakeCard, 6>& cards) {
  bus.cards = cards;
  bus.log.clear();
  cardStates = {};
  for (std::uint16_t base = 0x210; base <= 0x260; base += 0x10) {
    platform::ClaimPorts(std::uint16_t(base + 0x06), std::uint16_t(base + 0x0E),
                         {.read = ReadCardPort, .write = WriteCardPort});
  }
}

void ClaimSystemPorts() {
  const platform::PortDevice device{.read = ReadSystemPort, .write = WriteSystemPort};
  platform::ClaimPorts(0x20, 0x21, device);
  platform::ClaimPorts(0x40, 0x43, device);
  platform::ClaimPorts(0x61, 0x61, device);
}

std::vector<PortAccess> Accesses(std::uint16_t first, std::uint16_t last) {
  std::vector<PortAccess> selected;
  for (const PortAccess& access : bus.log) {
    if (access.port >= first && access.port <= last) selected.push_back(access);
  }
  return selected;
}

}  // namespace musictest
