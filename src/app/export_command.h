#pragma once
// `diskmag export DISK OUT` (DISK a folder or an archive, --subdir choosing the disk inside an
// archive): the disk as a self-contained folder for keeping — index.html with
// the menu, a page per entry with its text and the PNGs of its screens, the originals, a WAV of
// each music button's piece and catalogue.json — all rendered by the program's own code on the
// headless machine. OUT must be missing or empty and outside DISK: otherwise status 1 and a list
// of what is in the way. An entry that stops the program gets a page saying so; the export
// still ends with status 0 (74 when a file cannot be written). A DISK that does not exist or is
// no disk, and an archive that cannot be mounted, throw UsageError (status 2).

#include <filesystem>
#include <string>

#include "platform/pc/machine.h"

namespace app {

// What the disk does not carry, for its pages and catalogue.json (UTF-8; empty when not given).
struct ExportMetadata {
  std::string title;  // instead of the disk's name
  std::string issue;  // the issue the disk is: a number or a date
};

int RunExportCommand(const std::filesystem::path& disk, const std::string& subfolder,
                     const std::filesystem::path& out, const platform::MachineConfig& machine,
                     const ExportMetadata& metadata = {});

}  // namespace app
