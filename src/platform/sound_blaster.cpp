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

#include "platform/sound_blaster.h"

#include <array>

#include "platform/devices.h"
#include "platform/host_link.h"
#include "platform/ports.h"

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
  int count;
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

int ArgumentCount(std::uint8_t command) {
  for (const CommandArguments& entry : kCommandArguments) {
    if (entry.command == command) return entry.count;
  }
  return 0;
}

struct DspState {
  std::uint16_t base = 0;
  bool inReset = false;
  std::array<std::uint8_t, 4> readBuffer{};
  int readCount = 0;
  std::uint8_t lastRead = 0;
  Ticks busyUntil = 0;
  std::uint8_t command = 0;  // the command whose arguments are still coming
  int argumentsLeft = 0;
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

void WriteReset(std::uint8_t value) {
  bool releasing = dsp.inReset && (value & 1) == 0;
  dsp.inReset = (value & 1) != 0;
  if (dsp.inReset) {
    dsp.readCount = 0;
    dsp.argumentsLeft = 0;
    dsp.speakerOn = false;
  } else if (releasing) {
    PutReadByte(kResetAnswer);
  }
}

void StartCommand(std::uint8_t command) {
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
  dsp.command = command;
  dsp.argumentsLeft = ArgumentCount(command);
}

void TakeArgument(std::uint8_t value) {
  --dsp.argumentsLeft;
  switch (Command(dsp.command)) {
    case Command::DirectOutput:
      if (HostLink* host = CurrentHostLink()) host->ConverterByte(Now(), value);
      break;
    case Command::TimeConstant:
      dsp.timeConstant = value;
      break;
    default:
      break;
  }
}

void WriteData(std::uint8_t value) {
  if (dsp.inReset) return;
  dsp.busyUntil = Now() + kDspBusyTicks;
  if (dsp.argumentsLeft > 0) {
    TakeArgument(value);
  } else {
    StartCommand(value);
  }
}

std::uint8_t Status(bool set) { return set ? kStatusSet : kStatusClear; }

std::uint8_t ReadPort(std::uint16_t port) {
  switch (port - dsp.base) {
    case kReadDataOffset:
      return TakeReadByte();
    case kWriteOffset:
      return Status(Now() < dsp.busyUntil);
    case kReadStatusOffset:
      return Status(dsp.readCount > 0);
    default:
      return 0xFF;  // the reset port reads nothing
  }
}

void WritePort(std::uint16_t port, std::uint8_t value) {
  switch (port - dsp.base) {
    case kResetOffset:
      WriteReset(value);
      break;
    case kWriteOffset:
      WriteData(value);
      break;
    default:
      break;
  }
}

}  // namespace

void ResetSoundBlaster(bool present, std::uint16_t basePort) {
  dsp = DspState{};
  if (!present) return;
  dsp.base = basePort;
  PortDevice device{.read = ReadPort, .write = WritePort};
  for (std::uint16_t offset : {kResetOffset, kReadDataOffset, kWriteOffset, kReadStatusOffset})
    ClaimPorts(std::uint16_t(basePort + offset), std::uint16_t(basePort + offset), device);
}

bool SpeakerOn() { return dsp.speakerOn; }

std::uint8_t LastTimeConstant() { return dsp.timeConstant; }

}  // namespace platform
