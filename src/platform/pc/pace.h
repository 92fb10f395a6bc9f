#pragma once
// The pace of the PC the program was written for: the machine time that its slow parts took,
// charged where the program uses them. docs/philosophy.md gives the model and its figures.
//
// Period pace (the default): a byte moved to or from video memory by a block operation (Move,
// FillChar, the video BIOS clearing the screen) costs 1 µs, an ISA bus cycle of a VGA of the
// early nineties; a byte read from a file 2 µs (a hard disk delivering 500 KB a second through
// DOS); opening a file 20 ms and a seek that moves the file position 10 ms (the head's move with
// half a turn at 3,600 rpm).
// A single port or memory access costs one platform call (0.84 µs, about one bus cycle) at
// either pace. Fast pace charges nothing beyond the platform calls.
//
// A charge lets its time pass as a wait does: each timer interrupt runs at its own machine time
// within it, the host is polled, and on the real clock the foreground waits for the host's
// clock to catch up.

#include <cstddef>

#include "platform/pc/machine.h"

namespace platform {

void ResetPace(Pace pace);

void ChargeVideoBytes(std::size_t count);
void ChargeFileBytes(std::size_t count);
void ChargeFileOpen();
void ChargeFileSeek();

}  // namespace platform
