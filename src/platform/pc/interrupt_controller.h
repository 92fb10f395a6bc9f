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
// Line 0's state is open so that the clock reads it without a call at every delivery.
struct PicLine0 {
  std::uint8_t mask = 0xB8;  // the whole mask register, as the BIOS leaves it
  bool requested = false;
  bool inService = false;
};
extern PicLine0 picLine0;
inline void PicRaiseIrq0() { picLine0.requested = true; }
inline bool PicIrq0Ready() {
  return picLine0.requested && (picLine0.mask & 1) == 0 && !picLine0.inService;
}
inline void PicAcceptIrq0() {
  picLine0.requested = false;
  picLine0.inService = true;
}

}  // namespace platform
