#pragma once
// The video BIOS, INT 10h, for the installed adapter.
//
//   00h set mode          01h cursor shape        02h set cursor       03h read cursor
//   05h select page       06h/07h scroll window   08h read character   09h write characters
//   0Eh teletype          0Fh get mode
//   10h palette: 00h one register, 02h all registers and overscan, 03h blinking or bright
//       background, 07h read one register, 09h read all; on the VGA also the DAC: 10h set one,
//       12h set a block, 15h read one, 17h read a block
//   11h font: 10h load a user font into block 0 (shown until the next mode set), 14h the BIOS
//       8×16 font (VGA)
//   12h BL = 10h EGA information (EGA and VGA)      1Ah AL = 00h display combination (VGA)
//
// The Hercules card's BIOS serves only 00h–0Fh. Where a function takes a far pointer in ES:DX
// or ES:BP, Registers::pointer holds the host address of that memory.

#include "platform/pc/interrupts.h"
#include "platform/pc/machine.h"

namespace platform {

// Registers INT 10h (not without an adapter) and sets the power-on mode: 03h, or 07h on the
// Hercules card.
void InstallVideoBios(Adapter adapter);

void VideoBiosService(Registers& regs);

// Called after each mode set that clears the screen; the console registers the end of its
// transcript here. Stays across resets of the adapter.
void SetScreenClearedHook(void (*hook)());

}  // namespace platform
