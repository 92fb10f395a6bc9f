#pragma once
// What a run had to tell its user, kept besides standard error and standard output: a start
// from the desktop has no terminal to read them on, so the binary shows the kept text in a
// message box when such a run fails.

#include <string>
#include <string_view>

namespace host {

// Keeps `text`; of a long run only the last few kilobytes stay.
void KeepForUser(std::string_view text);
// Everything kept, oldest first.
std::string KeptForUser();

}  // namespace host
