#include "app/watch_preview.h"

#include <chrono>
#include <stdexcept>

#include "app/check_command.h"
#include "app/command_line.h"
#include "app/disk_mount.h"
#include "app/disk_watch.h"
#include "app/programs.h"
#include "shell/launch.h"
#include "shell/menu_screen.h"

namespace app {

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
    const shell::ShellStart start = shell::CurrentShellStart();
    std::string note;
    try {
      const MountedDisk mounted = MountDisk(disk, subfolder, true);
      note = FindingsNote(CheckMountedDiskToText(disk.string(), mounted, machine).text);
    } catch (const DiskRefusal& refusal) {
      note = std::string("check: ") + refusal.what();
    }
    return {host::Program([start] { shell::RunShellAt(start); }, shell::ResetProgram), note};
  };
  return hooks;
}

}  // namespace app
