// The programmable interval timer.
//
// A control word on 43h selects a channel's access mode (low byte, high byte, or low then high)
// and its mode bits, and stops the channel until a new count arrives; access mode 0 latches the
// current count for reading instead. A complete count on the data port becomes the reload
// (0 meaning 65,536) and the channel counts from that moment. Channel 0's output rises every
// reload ticks whatever its mode bits say (the program only uses mode 3); counting is binary.

#include "platform/pc/timer.h"

#include <array>

#include "platform/pc/machine_events.h"
#include "platform/pc/ports.h"

namespace platform {
namespace {

constexpr std::uint16_t kFirstDataPort = 0x40;
constexpr std::uint16_t kControlPort = 0x43;
constexpr std::uint32_t kFullCount = 0x10000;

enum Access : std::uint8_t { kLatch = 0, kLowOnly = 1, kHighOnly = 2, kLowThenHigh = 3 };

struct Channel {
  std::uint32_t reload = kFullCount;
  std::uint8_t mode = 3;
  std::uint8_t access = kLowThenHigh;
  bool counting = true;
  Ticks origin = 0;       // machine time the reload was loaded
  bool highNext = false;  // low-then-high writes: the high byte comes next
  std::uint8_t lowByte = 0;
  bool latched = false;
  std::uint16_t latch = 0;
  bool readHighNext = false;
};

struct TimerState {
  std::array<Channel, 3> channels;
};
TimerState timer;

std::uint16_t CurrentCount(const Channel& channel) {
  if (!channel.counting) return std::uint16_t(channel.reload);
  const Ticks elapsed = (Now() - channel.origin) % channel.reload;
  return std::uint16_t(channel.reload - elapsed);  // 65,536 reads as 0
}

void Load(int index, std::uint32_t count) {
  Channel& channel = timer.channels[index];
  channel.reload = count == 0 ? kFullCount : count;
  channel.origin = Now();
  channel.counting = true;
  if (index == 0) {
    channel0.reload = channel.reload;
    channel0.nextRise = channel.origin + channel.reload;
    ServiceDueEvents();
  }
}

void WriteControl(std::uint8_t value) {
  const int index = value >> 6;
  if (index == 3) return;  // the 8254's read-back command: no use here
  Channel& channel = timer.channels[index];
  const std::uint8_t access = (value >> 4) & 3;
  if (access == kLatch) {
    if (!channel.latched) {
      channel.latched = true;
      channel.latch = CurrentCount(channel);
    }
    return;
  }
  channel.access = access;
  channel.mode = (value >> 1) & 7;
  channel.highNext = channel.readHighNext = channel.latched = false;
  channel.counting = false;
  if (index == 0) {
    channel0.nextRise = kNever;
    ServiceDueEvents();
  }
}

void WriteData(int index, std::uint8_t value) {
  Channel& channel = timer.channels[index];
  switch (channel.access) {
    case kLowOnly:
      Load(index, value);
      break;
    case kHighOnly:
      Load(index, std::uint32_t(value) << 8);
      break;
    default:
      if (!channel.highNext) {
        channel.lowByte = value;
        channel.highNext = true;
      } else {
        channel.highNext = false;
        Load(index, channel.lowByte | std::uint32_t(value) << 8);
      }
      break;
  }
}

std::uint8_t ReadData(int index) {
  Channel& channel = timer.channels[index];
  const std::uint16_t count = channel.latched ? channel.latch : CurrentCount(channel);
  const bool high =
      channel.access == kHighOnly || (channel.access == kLowThenHigh && channel.readHighNext);
  if (channel.access == kLowThenHigh) channel.readHighNext = !channel.readHighNext;
  if (channel.access != kLowThenHigh || !channel.readHighNext) channel.latched = false;
  return high ? std::uint8_t(count >> 8) : std::uint8_t(count & 0xFF);
}

std::uint8_t ReadPort(std::uint16_t port) {
  if (port == kControlPort) return 0xFF;
  return ReadData(port - kFirstDataPort);
}

void WritePort(std::uint16_t port, std::uint8_t value) {
  if (port == kControlPort) {
    WriteControl(value);
  } else {
    WriteData(port - kFirstDataPort, value);
  }
}

}  // namespace

Channel0Schedule channel0;

void ResetTimer() {
  timer = TimerState{};
  channel0 = Channel0Schedule{};
  ClaimPorts(kFirstDataPort, kControlPort, {ReadPort, WritePort});
}

std::uint32_t TimerReload(int channel) { return timer.channels[channel].reload; }
std::uint8_t TimerMode(int channel) { return timer.channels[channel].mode; }

void TimerSkipRisesBefore(Ticks time) {
  if (channel0.nextRise >= time || channel0.nextRise == kNever) return;
  const Ticks reload = channel0.reload;
  channel0.nextRise += (time - channel0.nextRise + reload - 1) / reload * reload;
}

}  // namespace platform
