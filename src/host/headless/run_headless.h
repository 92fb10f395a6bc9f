#pragma once
// The headless front end: the machine on the virtual clock, driven by the script of
// `options` (its file, or its text), writing the screenshots and the WAV it asks for.

#include "host/common/front_end.h"

namespace host {

int RunHeadless(const RunOptions& options, const Program& program);

}  // namespace host
