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

// Shows `utf8` in the desktop's error message box and returns once the user closed it.
using ShowMessageBoxFunction = void(const char* utf8);
inline constexpr const char* kShowMessageBoxSymbol = "diskmag_show_message_box";

}  // namespace host
