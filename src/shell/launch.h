#pragma once
// Acting on a chosen menu entry: preparing the screen for its viewer, the viewer itself, the key
// wait where the viewer has none, and the menu screen rebuilt afterwards; the exit.

#include <cstdint>

#include "shell/menu_catalogue.h"

namespace shell {

// Acts on `entry` by its action code. Returns whether the list area was repainted (every code
// 0–5; Quit does not return; other codes launch nothing and return false).
bool LaunchEntry(const MenuEntry& entry);

// Selects page 0, sets text mode 3 through the video BIOS and loads TextModeFont as the user font.
void LoadTextFont();

// Reads keys until a character code of 2 or more arrives (0, the first half of an extended key,
// and 1, Ctrl+A, are read over).
void WaitForKey();

// Runs the viewer of one action code (TextLister … IlbmViewer) on `fileName` with the same
// preparation and key wait the menu's launch uses, then ends the program with exit code 0
// (`diskmag view`). For TextLister `fileName` is the article name within "artikel.dat".
[[noreturn]] void ViewSingleFile(std::uint8_t action, const platform::String255& fileName);

// Stops the music, closes graphics, returns to 80×25 colour text, releases the catalogue and ends
// the program with exit code 0.
[[noreturn]] void ExitShell();

// The program's own state records, of every module, back at their start as when the program
// starts (the machine's reset does not reach them). Every run calls it after the machine's.
void ResetProgram();
}  // namespace shell
