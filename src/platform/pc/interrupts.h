#pragma once
// Interrupt vectors, the CPU's interrupt flag and software interrupts.
//
// Vector 8 (IRQ0, the timer) is a slot holding a handler; the one found after a reset is the
// BIOS clock-tick handler, which counts the tick word at 0040h:006Ch and acknowledges the
// interrupt controller. Software interrupts (INT 10h, 16h, 33h) are services that the devices
// register; Intr raises one with a register record.

#include <cstdint>

namespace platform {

using InterruptHandler = void (*)();

InterruptHandler GetIntVec(std::uint8_t vector);
void SetIntVec(std::uint8_t vector, InterruptHandler handler);

// The BIOS clock-tick handler installed at vector 8 by the reset.
void BiosClockTick();

void DisableInterrupts();  // CLI
void EnableInterrupts();   // STI
bool InterruptsEnabled();

// The register record of Intr. Where the program passes a far pointer in ES:DX or ES:BP, it
// sets `pointer` to the host address of that memory instead.
struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;
  void* pointer = nullptr;

  std::uint8_t ah() const { return ax >> 8; }
  std::uint8_t al() const { return ax & 0xFF; }
  std::uint8_t bh() const { return bx >> 8; }
  std::uint8_t bl() const { return bx & 0xFF; }
  std::uint8_t ch() const { return cx >> 8; }
  std::uint8_t cl() const { return cx & 0xFF; }
  std::uint8_t dh() const { return dx >> 8; }
  std::uint8_t dl() const { return dx & 0xFF; }
  void setAh(std::uint8_t v) { ax = std::uint16_t((ax & 0x00FF) | (v << 8)); }
  void setAl(std::uint8_t v) { ax = std::uint16_t((ax & 0xFF00) | v); }
  void setBh(std::uint8_t v) { bx = std::uint16_t((bx & 0x00FF) | (v << 8)); }
  void setBl(std::uint8_t v) { bx = std::uint16_t((bx & 0xFF00) | v); }
  void setCh(std::uint8_t v) { cx = std::uint16_t((cx & 0x00FF) | (v << 8)); }
  void setCl(std::uint8_t v) { cx = std::uint16_t((cx & 0xFF00) | v); }
  void setDh(std::uint8_t v) { dx = std::uint16_t((dx & 0x00FF) | (v << 8)); }
  void setDl(std::uint8_t v) { dx = std::uint16_t((dx & 0xFF00) | v); }
};

using SoftwareInterrupt = void (*)(Registers& regs);

// Raises software interrupt `number`; an interrupt no device serves leaves the record unchanged.
void Intr(std::uint8_t number, Registers& regs);

// Devices register their services at reset (video BIOS 10h, keyboard BIOS 16h, mouse 33h).
void RegisterSoftwareInterrupt(std::uint8_t number, SoftwareInterrupt service);

}  // namespace platform
