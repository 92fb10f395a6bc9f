#pragma once
// The disks the reader opened last in the window, most recent first, for the window's chooser:
// one absolute path a line in $XDG_STATE_HOME/diskmag/recent-disks (~/.local/state when the
// variable is unset). The file is replaced whole (a temporary file renamed over it), holds at
// most kRecentDisksKept paths, and one that is damaged is ignored with a warning and replaced at
// the next disk opened.

#include <cstddef>
#include <filesystem>
#include <vector>

namespace host {

inline constexpr std::size_t kRecentDisksKept = 10;

// The list's file; empty when neither XDG_STATE_HOME nor HOME is set.
std::filesystem::path RecentDisksPath();

// The list in `file`, most recent first: empty when there is none, and when it is damaged (a
// line that is no absolute path, a NUL byte, longer than any list we write), with a warning on
// standard error then. Of a longer list the first kRecentDisksKept paths count.
std::vector<std::filesystem::path> ReadRecentDisks(const std::filesystem::path& file);

// Puts `disk` (made absolute) at the top of the list in `file`, once, and keeps the first
// kRecentDisksKept. False, with a warning on standard error, when the file could not be written.
bool AddRecentDisk(const std::filesystem::path& file, const std::filesystem::path& disk);

}  // namespace host
