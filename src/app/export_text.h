#pragma once
// The text of a lister's entry for its export's text file: its lines as the lister stores and
// lays them out, read by the lister's own loading code on a fresh machine.

#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/runtime/short_string.h"

namespace app {

// The lines of entry `fileName` for the text-mode lister (`article`: an article of
// "artikel.dat") or the graphics-mode lister (a text file), in UTF-8, each control code as its
// CP437 glyph. Empty when the lister could not read them.
std::vector<std::string> ListerLines(const platform::MachineConfig& machine, bool article,
                                     const platform::String255& fileName);

}  // namespace app
