#pragma once
// `diskmag --watch DISK` in the window, an author's preview: the disk's files are watched, and
// after each change the window stops the program, the disk is mounted again and checked, and the
// shell starts again where it stood (the menu with the same entry chosen, or the same entry's
// viewer), with the check's findings as the window's note over the picture.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/common/front_end.h"

namespace app {

// Throws UsageError when the disk cannot be watched.
std::shared_ptr<host::RunOptions::Watch> WatchDisk(const std::filesystem::path& disk,
                                                   const std::string& subfolder,
                                                   const platform::MachineConfig& machine);

// The keys that bring a lister from the start back to the place it showed last, when entry
// `index` of the catalogue, read now, is an article (its page, and how far it was scrolled
// sideways) or a text file (its page); none otherwise.
std::vector<platform::Keystroke> ListerPlaceKeys(std::uint16_t index);

// The note a check report makes: its last line, and its first problem when it found any.
std::string FindingsNote(const std::string& report);

}  // namespace app
