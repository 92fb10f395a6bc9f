// The Sound Blaster DSP, reached through four ports at its base.
//
// Reset: a 1 written to base + 6 holds the DSP in reset (its buffers cleared, the speaker off);
// the 0 that follows releases it, and the DSP then has its answer AAh waiting in the read buffer.
// Read-buffer status (base + 0Eh, bit 7) tells a waiting byte; base + 0Ah takes it. Every byte
// written to base + 0Ch makes the write buffer busy (bit 7 of a read of base + 0Ch) for
// kDspBusyTicks of machine time, so a program's ready polls have something to wait for.
//
// A written byte is either a command or the argument of the command before it. Commands that
// take arguments swallow them, whether the DSP acts on them or not; 10h hands its sample byte to
// the host link's converter at the machine time of the write.

#include "platform/pc/sound_blaster.h"

#include <array>

#include "platform/pc/devices.h"
#include "platform/pc/host_link.h"
#include "platform/pc/machine_events.h"
#include "platform/pc/ports.h"

namespace platform {
namespace {

constexpr std::uint16_t kResetOffset = 0x06;
constexpr std::uint16_t kReadDataOffset = 0x0A;
constexpr std::uint16_t kWriteOffset = 0x0C;
constexpr std::uint16_t kReadStatusOffset = 0x0E;
constexpr std::uint8_t kStatusSet = 0xFF, kStatusClear = 0x7F;  // only bit 7 is defined
constexpr std::uint8_t kResetAnswer = 0xAA;
constexpr std::array<std::uint8_t, 2> kVersion{0x02, 0x01};  // DSP 2.01

enum class Command : std::uint8_t {
  DirectOutput = 0x10,
  TimeConstant = 0x40,
  SpeakerOn = 0xD1,
  SpeakerOff = 0xD3,
  Version = 0xE1,
};

// Argument bytes of the commands of this DSP generation that take any; the others take none.
struct CommandArguments {
  std::uint8_t command;
  std::uint8_t count;
};
constexpr std::array<CommandArguments, 15> kCommandArguments{{
    {0x10, 1},
    {0x14, 2},
    {0x16, 2},
    {0x17, 2},
    {0x24, 2},
    {0x38, 1},
    {0x40, 1},
    {0x48, 2},
    {0x74, 2},
    {0x75, 2},
    {0x76, 2},
    {0x77, 2},
    {0x80, 2},
    {0xE0, 1},
    {0xE4, 1},
}};

// The same as a table by command byte.
constexpr std::array<std::uint8_t, 256> MakeArgumentCounts() {
  std::array<std::uint8_t, 256> counts{};
  for (const CommandArguments& entry : kCommandArguments) counts[entry.command] = entry.count;
  return counts;
}
constexpr std::array<std::uint8_t, 256> kArgumentCounts = MakeArgumentCounts();

void TakeCommand(std::uint8_t value);

using ByteTaker = void (*)(std::uint8_t value);

// What the next byte written to the data port means: a command, the sample of a direct output,
// an argument of `command` (argumentsLeft of them still to come), or nothing while the DSP is
// held in reset. Every change sets it whole.
struct NextByte {
  ByteTaker take = TakeCommand;
  std::uint8_t command = 0;
  std::uint8_t argumentsLeft = 0;
};

struct DspState {
  bool inReset = false;
  NextByte next;
  std::array<std::uint8_t, 4> readBuffer{};
  int readCount = 0;
  std::uint8_t lastRead = 0;
  Ticks busyUntil = 0;
  bool speakerOn = false;
  std::uint8_t timeConstant = 0;
};
DspState dsp;

void PutReadByte(std::uint8_t value) {
  if (dsp.readCount < int(dsp.readBuffer.size())) dsp.readBuffer[dsp.readCount++] = value;
}

std::uint8_t TakeReadByte() {
  if (dsp.readCount == 0) return dsp.lastRead;
  dsp.lastRead = dsp.readBuffer[0];
  for (int i = 1; i < dsp.readCount; ++i) dsp.readBuffer[i - 1] = dsp.readBuffer[i];
  --dsp.readCount;
  return dsp.lastRead;
}

void IgnoreByte(std::uint8_t) {}

void WriteReset(std::uint8_t value) {
  bool releasing = dsp.inReset && (value & 1) == 0;
  dsp.inReset = (value & 1) != 0;
  if (dsp.inReset) {
    dsp.readCount = 0;
    dsp.speakerOn = false;
    dsp.next = {IgnoreByte};
  } else if (releasing) {
    PutReadByte(kResetAnswer);
    dsp.next = {TakeCommand};
  }
}

// The direct-output command's one argument: the byte reaches the converter at once.
void TakeSample(std::uint8_t value) {
  const Ticks now = Now();
  dsp.busyUntil = now + kDspBusyTicks;
  dsp.next = {TakeCommand};
  if (converterLink != nullptr) converterLink->ConverterByte(now, value);
}

void TakeArgument(std::uint8_t value) {
  dsp.busyUntil = Now() + kDspBusyTicks;
  if (Command(dsp.next.command) == Command::TimeConstant) dsp.timeConstant = value;
  if (--dsp.next.argumentsLeft == 0) dsp.next = {TakeCommand};
}

// What the byte after each command means: the sample of 10h, another command's first argument,
// or the next command.
constexpr std::array<NextByte, 256> kNextAfterCommand = [] {
  std::array<NextByte, 256> next{};
  for (int command = 0; command < 256; ++command) {
    const std::uint8_t count = kArgumentCounts[command];
    const ByteTaker take = command == int(Command::DirectOutput) ? TakeSample
                           : count != 0                          ? TakeArgument
                                                                 : TakeCommand;
    next[command] = {take, std::uint8_t(command), count};
  }
  return next;
}();

void TakeCommand(std::uint8_t command) {
  dsp.busyUntil = Now() + kDspBusyTicks;
  dsp.next = kNextAfterCommand[command];
  if (dsp.next.argumentsLeft != 0) return;  // it acts on its arguments
  switch (Command(command)) {
    case Command::SpeakerOn:
      dsp.speakerOn = true;
      break;
    case Command::SpeakerOff:
      dsp.speakerOn = false;
      break;
    case Command::Version:
      for (std::uint8_t byte : kVersion) PutReadByte(byte);
      break;
    default:
      break;
  }
}

void WriteData(std::uint16_t, std::uint8_t value) { dsp.next.take(value); }

std::uint8_t Status(bool set) { return set ? kStatusSet : kStatusClear; }

// One function per port, so that the bus calls the right one directly.
std::uint8_t ReadData(std::uint16_t) { return TakeReadByte(); }
std::uint8_t ReadWriteStatus(std::uint16_t) { return Status(Now() < dsp.busyUntil); }
std::uint8_t ReadReadStatus(std::uint16_t) { return Status(dsp.readCount > 0); }
void WriteResetPort(std::uint16_t, std::uint8_t value) { WriteReset(value); }

}  // namespace

void ResetSoundBlaster(bool present, std::uint16_t basePort) {
  dsp = DspState{};
  if (!present) return;
  const auto claim = [basePort](std::uint16_t offset, PortDevice device) {
    ClaimPorts(std::uint16_t(basePort + offset), std::uint16_t(basePort + offset), device);
  };
  claim(kResetOffset, {.write = WriteResetPort});  // reads nothing
  claim(kReadDataOffset, {.read = ReadData});
  claim(kWriteOffset, {.read = ReadWriteStatus, .write = WriteData});
  claim(kReadStatusOffset, {.read = ReadReadStatus});
}

bool SpeakerOn() { return dsp.speakerOn; }

std::uint8_t LastTimeConstant() { return dsp.timeConstant; }

}  // namespace platform
