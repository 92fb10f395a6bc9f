// Interrupt vectors, the interrupt flag, software interrupts and the BIOS clock tick, and the
// reset of the timer, the interrupt controller and port 61h that go with them.

#include "platform/pc/interrupts.h"

#include <array>

#include "platform/pc/devices.h"
#include "platform/pc/interrupt_controller.h"
#include "platform/pc/machine_events.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/pc/system_control.h"
#include "platform/pc/timer.h"

namespace platform {
namespace {

constexpr std::uint8_t kTimerVector = 8;
constexpr std::uint16_t kPicCommandPort = 0x20;
constexpr std::uint8_t kEndOfInterrupt = 0x20;
constexpr std::uint32_t kTicksPerDay = 0x1800B0;
constexpr std::uint16_t kBiosMidnightFlag = 0x0070;

struct InterruptState {
  std::array<InterruptHandler, 256> vectors{};
  std::array<SoftwareInterrupt, 256> services{};
};
InterruptState interrupts;

}  // namespace

ProcessorState processor;

void ResetTimerAndInterruptController() {
  interrupts = InterruptState{};
  processor = ProcessorState{};
  interrupts.vectors[kTimerVector] = BiosClockTick;
  ResetTimer();
  ResetInterruptController();
  ResetSystemControl();
}

InterruptHandler GetIntVec(std::uint8_t vector) {
  PlatformCall();
  return interrupts.vectors[vector];
}

void SetIntVec(std::uint8_t vector, InterruptHandler handler) {
  PlatformCall();
  interrupts.vectors[vector] = handler;
}

// Counts the day's ticks at 0040h:006Ch (wrapping at midnight with the flag at 0070h set) and
// acknowledges the interrupt controller.
void BiosClockTick() {
  std::uint32_t count = MemReadWord(kBiosDataSegment, kBiosTickCount) |
                        std::uint32_t(MemReadWord(kBiosDataSegment, kBiosTickCount + 2)) << 16;
  if (++count >= kTicksPerDay) {
    count = 0;
    MemWrite(kBiosDataSegment, kBiosMidnightFlag, 1);
  }
  MemWriteWord(kBiosDataSegment, kBiosTickCount, std::uint16_t(count & 0xFFFF));
  MemWriteWord(kBiosDataSegment, kBiosTickCount + 2, std::uint16_t(count >> 16));
  PortOut(kPicCommandPort, kEndOfInterrupt);
}

void DisableInterrupts() {
  PlatformCall();
  processor.interruptsEnabled = false;
}

void EnableInterrupts() {
  PlatformCall();
  processor.interruptsEnabled = true;
  ServiceDueEvents();
}

bool InterruptsEnabled() { return processor.interruptsEnabled; }

void Intr(std::uint8_t number, Registers& regs) {
  PlatformCall();
  if (SoftwareInterrupt service = interrupts.services[number]) service(regs);
}

void RegisterSoftwareInterrupt(std::uint8_t number, SoftwareInterrupt service) {
  interrupts.services[number] = service;
}

void RunHardwareInterrupt(std::uint8_t vector) {
  struct Return {  // the return from the interrupt restores the flag, also when a stop unwinds
    ~Return() {
      --processor.handlerDepth;
      processor.interruptsEnabled = true;
    }
  };
  processor.interruptsEnabled = false;
  ++processor.handlerDepth;
  Return onReturn;
  if (InterruptHandler handler = interrupts.vectors[vector]) handler();
}

}  // namespace platform
