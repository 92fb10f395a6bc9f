#pragma once
// The window front end: the machine on the real clock in an SDL window. It lives in the window
// module, which the binary opens as kWindowModule and calls through kRunWindowSymbol; tests link
// it directly.

#include "host/common/front_end.h"

namespace host {

int RunWindow(const RunOptions& options, const Program& program);

using RunWindowFunction = int(const RunOptions& options, const Program& program);
inline constexpr const char* kWindowModule = "window";
inline constexpr const char* kRunWindowSymbol = "diskmag_run_window";

}  // namespace host
