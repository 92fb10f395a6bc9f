#pragma once
// The interrupt controller (8259): the mask register at port 21h and the command port 20h
// (end of interrupt, and the register read-back selection). Only line 0, the timer, is wired:
// the keyboard BIOS fills its buffer without an interrupt.

#include <cstdint>

namespace platform {

void ResetInterruptController();  // mask B8h as the BIOS leaves it, nothing requested

std::uint8_t PicMask();
bool PicIrq0Requested();  // a rise latched and not yet delivered
bool PicIrq0InService();  // delivered and not yet acknowledged

// For the machine clock: a rise of line 0 (latched once, further rises collapse into it), whether
// it may go to the processor now (requested, unmasked, not in service), and its acceptance.
void PicRaiseIrq0();
bool PicIrq0Ready();
void PicAcceptIrq0();

}  // namespace platform
