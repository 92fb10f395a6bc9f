#include "app/watch_preview.h"

#include <chrono>
#include <stdexcept>

#include "app/check_command.h"
#include "app/command_line.h"
#include "app/disk_mount.h"
#include "app/disk_watch.h"
#include "app/programs.h"
#include "listers/graphics_lister_internal.h"
#include "listers/text_lister_internal.h"
#include "shell/launch.h"
#include "shell/menu_screen.h"

namespace app {
std::vector<platform::Keystroke> ListerPlaceKeys(std::uint16_t index) {
  const shell::MenuEntry* entry = shell::catalogue.head;
  for (std::uint16_t i = 0; entry && i < index; ++i) entry = entry->next;
  const platform::Keystroke pageDown{0, platform::scan::PgDn}, down{0, platform::scan::Down},
      right{0, platform::scan::Right};
  std::vector<platform::Keystroke> keys;
  if (entry && entry->action == shell::TextLister) {
    const listers::TextListerState& shown = listers::textListerState;
    keys.assign(std::size_t(shown.shownTopIndex / listers::kArticleRows), pageDown);
    keys.insert(keys.end(), std::size_t(shown.shownTopIndex % listers::kArticleRows), down);
    keys.insert(keys.end(), std::size_t(shown.shownFirstColumn - 1), right);
  }
  if (entry && entry->action == shell::GraphicsLister) {
    const listers::GraphicsListerState& shown = listers::graphicsListerState;
    if (shown.shownRowsPerPage > 0)
      keys.assign(std::size_t((shown.shownTopLineNumber - 1) / shown.shownRowsPerPage), pageDown);
  }
  return keys;
}

std::string FindingsNote(const std::string& report) {
  std::string last, firstProblem;
  std::size_t start = 0;
  while (start < report.size()) {
    std::size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(start, end - start);
    if (!line.empty()) last = line;
    const bool problem = line.starts_with("  ") && !line.starts_with("  note:");
    if (problem && firstProblem.empty()) firstProblem = line.substr(2);
    start = end + 1;
  }
  return "check: " + last + (firstProblem.empty() ? "" : " - " + firstProblem);
}

std::shared_ptr<host::RunOptions::Watch> WatchDisk(const std::filesystem::path& disk,
                                                   const std::string& subfolder,
                                                   const platform::MachineConfig& machine) {
  std::shared_ptr<DiskWatch> watch;
  try {
    watch = std::make_shared<DiskWatch>(disk);
  } catch (const std::runtime_error& error) {
    throw UsageError(std::string("--watch: ") + error.what());
  }
  auto hooks = std::make_shared<host::RunOptions::Watch>();
  hooks->descriptor = watch->Descriptor();
  hooks->restart = [watch, disk, subfolder, machine]() -> host::RunOptions::Restart {
    watch->WaitForChange(std::chrono::milliseconds(0));  // takes this change's events
    // Where the stopped run stood, read before the check resets the machine.
    const shell::ShellStart start = shell::CurrentShellStart();
    std::vector<platform::Keystroke> keys;
    if (start.launch) keys = ListerPlaceKeys(start.index);
    std::string note;
    try {
      const MountedDisk mounted = MountDisk(disk, subfolder, true);
      note = FindingsNote(CheckMountedDiskToText(disk.string(), mounted, machine).text);
    } catch (const DiskRefusal& refusal) {
      note = std::string("check: ") + refusal.what();
    }
    return {ShellProgramAt(start), note, keys, ""};
  };
  return hooks;
}

}  // namespace app
