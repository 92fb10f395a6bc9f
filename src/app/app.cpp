// main() of diskmag: the command line picks the program (the shell, one viewer, or writing the
// demo disk), the disk and the front end, and the program's exit code becomes the process's exit
// status.

#include "app/app.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <new>
#include <string_view>

#include "app/check_command.h"
#include "app/command_line.h"
#include "app/convert_command.h"
#include "app/convert_text_command.h"
#include "app/demo_disk_source.h"
#include "app/disk_mount.h"
#include "app/export_collection.h"
#include "app/export_command.h"
#include "app/menu_template.h"
#include "app/programs.h"
#include "app/watch_preview.h"
#include "host/common/exit_status.h"
#include "host/common/module_loader.h"
#include "host/common/recent_disks.h"
#include "host/common/user_messages.h"
#include "host/headless/run_headless.h"
#include "host/sdl/run_window.h"
#include "platform/runtime/cp437.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/host_folder_source.h"
#include "shell/launch.h"
#include "shell/menu_catalogue.h"

namespace app {
namespace {

using host::ExitStatus;

namespace fs = std::filesystem;

struct Program {
  host::Program run;
  std::string titleName;  // for the window title: the disk's folder, or view's file
  fs::path disk;          // the folder or archive of a disk with menu.dat; empty for the demo disk
};

// A message on standard error, "diskmag: " before it, kept for the message box of a window run.
void TellUser(const std::string& message) {
  std::fprintf(stderr, "diskmag: %s\n", message.c_str());
  host::KeepForUser(message + "\n");
}

bool SameLetters(const std::string& a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  }
  return true;
}

bool HoldsMenu(const fs::path& folder) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (SameLetters(entry.path().filename().string(), "menu.dat")) return true;
  }
  return false;
}

// The DOS name under which the program opens the one host file of a disk mounted for `view`.
std::string DosNameOf(const fs::path& file) {
  const std::vector<platform::DiskName> names = platform::ListDiskNames();
  if (names.empty()) throw UsageError("view: " + file.string() + " is not a file");
  if (!names.front().dosName)
    throw UsageError("view: " + file.filename().string() +
                     " has no DOS name (it begins with a dot or holds only blanks)");
  return *names.front().dosName;
}

// The viewer's action code: by --kind, or by the file's extension.
std::uint8_t ViewAction(const CommandLine& line) {
  if (line.kind) return shell::ActionOfKind(*line.kind);
  const shell::EntryKind* kind = shell::KindOfFileName(line.target.extension().string());
  return kind ? std::uint8_t(kind->action) : std::uint8_t(shell::GraphicsLister);
}

// PNG and JPEG files start with these bytes; no viewer shows them. Only a plain file is looked
// at (a link is the disk's to follow, a pipe is never opened for reading).
bool IsPngOrJpeg(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat status {};
  char start[4] = {};
  const ssize_t count =
      ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? ::read(fd, start, sizeof start) : 0;
  ::close(fd);
  const std::string_view bytes(start, count > 0 ? std::size_t(count) : 0);
  return bytes.starts_with("\x89PNG") || bytes.starts_with("\xFF\xD8\xFF");
}

// view --from ARCHIVE FILE: FILE is a DOS name on the archive's disk.
Program ViewInArchive(const CommandLine& line) {
  const std::uint8_t action = ViewAction(line);
  if (action == 1 && line.article.empty()) throw UsageError("view --kind a needs --article NAME");
  const std::string archiveName = MountDisk(line.from, line.subfolder).name;
  const platform::String255 fileName(
      platform::Cp437(action == 1 ? line.article : line.target.string()));
  return {ViewerProgram(action, fileName), archiveName + " — " + line.target.string(), {}};
}

Program ViewProgram(const CommandLine& line) {
  if (!line.from.empty()) return ViewInArchive(line);
  std::error_code error;
  // A link is left to the disk to follow, so that one leading outside finds nothing.
  const fs::file_status status = fs::symlink_status(line.target, error);
  if (!fs::exists(status) || fs::is_directory(status))
    throw UsageError("view: " + line.target.string() + " is not a file");
  if (IsPngOrJpeg(line.target))
    throw UsageError("view: " + line.target.string() +
                     " is a PNG or JPEG picture, which no viewer shows; make it a PCX or ILBM "
                     "picture with \"diskmag convert\" first");
  const std::uint8_t action = ViewAction(line);
  std::string name = line.target.filename().string();
  if (action == shell::TextLister) {
    if (line.article.empty()) throw UsageError("view --kind a needs --article NAME");
    if (!SameLetters(name, "artikel.dat"))
      throw UsageError("view --kind a: FILE must be the disk's artikel.dat");
    name = line.article;
  }
  const fs::path folder = line.target.has_parent_path() ? line.target.parent_path() : fs::path(".");
  // An article needs the disk's other files; a picture is the only file of its disk, so that the
  // file the user named is the one shown whatever its siblings' 8.3 names are.
  if (action == shell::TextLister) {
    platform::MountDirectory(folder);
  } else {
    std::error_code ignored;
    platform::MountSource(platform::MakeHostFileSource(folder, line.target.filename().string()),
                          fs::absolute(folder, ignored));
  }
  const platform::String255 fileName(action == 1 ? platform::Cp437(name) : DosNameOf(line.target));
  return {ViewerProgram(action, fileName), line.target.filename().string(), {}};
}

// A disk's menu.dat, in any case, stands for the disk's folder: a file manager hands it over on a
// double-click.
fs::path DiskFolderOf(const fs::path& target) {
  std::error_code error;
  if (!fs::exists(target, error) || fs::is_directory(target, error) ||
      !SameLetters(target.filename().string(), "menu.dat"))
    return target;
  return target.has_parent_path() ? target.parent_path() : fs::path(".");
}

bool MountedDiskHasMenu() { return platform::OpenDiskFile("MENU.DAT").dosError == 0; }

Program ShellOnDisk(const CommandLine& line) {
  fs::path folder = DiskFolderOf(line.target);
  if (const std::string refusal = folder.empty() ? "" : DiskPathRefusal(folder); !refusal.empty())
    throw UsageError(folder.string() + " " + refusal);
  if (folder.empty() && HoldsMenu(fs::current_path())) folder = fs::current_path();
  if (!folder.empty()) {
    const std::string name = MountDisk(folder, line.subfolder).name;
    if (!MountedDiskHasMenu()) {
      // The program's own report follows (run-time error 2 when it opens the file).
      TellUser(folder.string() + " holds no menu.dat; \"diskmag demo-disk DIR\" writes a sample " +
               "disk, \"diskmag check " + folder.string() + "\" tells what a disk lacks");
      return {ShellProgram(), name, {}};
    }
    return {ShellProgram(), name, folder};
  }
  if (!MountBuiltInDemoDisk())
    throw UsageError(
        "no DISK given, the current folder holds no menu.dat, and this build has no built-in "
        "demo disk");
  return {ShellProgram(), "Demo", {}};
}

// A disk opened in the window goes to the top of the chooser's list of recent disks.
void RememberDisk(const fs::path& disk) {
  const fs::path list = host::RecentDisksPath();
  if (!disk.empty() && !list.empty()) host::AddRecentDisk(list, disk);
}

// A folder or archive dropped on the window: the shell on it. A drop that is no disk leaves the
// disk shown before (`shown`, empty for the current folder or the demo disk), with the reason as
// the note.
host::RunOptions::Restart OpenDroppedDisk(const fs::path& dropped, fs::path& shown) {
  CommandLine line;
  line.target = dropped;
  std::string reason;
  try {
    const Program program = ShellOnDisk(line);
    if (MountedDiskHasMenu()) {
      shown = dropped;
      RememberDisk(program.disk);
      return {program.run, "", {}, "diskmag — " + program.titleName};
    }
    reason = dropped.filename().string() + " holds no menu.dat";
  } catch (const std::exception& error) {
    reason = error.what();
  }
  line.target = shown;
  return {ShellOnDisk(line).run, reason.substr(0, reason.find('\n')), {}, ""};
}

// For a window started without a terminal (from the desktop), whose standard error nobody reads:
// that the config file's warnings were there.
std::string ConfigNote(const std::vector<std::string>& warnings) {
  if (warnings.empty() || ::isatty(STDERR_FILENO)) return "";
  const bool one = warnings.size() == 1;
  return "The config file has " + std::to_string(warnings.size()) +
         (one ? " problem" : " problems") +
         ", passed over;\nrun \"diskmag --write-config\" in a terminal to see " +
         (one ? "it." : "them.");
}

bool DisplayAvailable() {
  auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY");
}

int Run(CommandLine& line) {
  // A disk's menu.dat names its disk for check and export as for the shell.
  if (line.command == Command::Check || line.command == Command::Export)
    line.target = DiskFolderOf(line.target);
  switch (line.command) {
    case Command::Help:
      std::fputs(HelpText(line.helpFor).c_str(), stdout);
      return Code(ExitStatus::Success);
    case Command::Version:
      std::fputs(VersionText().c_str(), stdout);
      return Code(ExitStatus::Success);
    case Command::WriteConfig:
      std::fputs(line.configText.c_str(), stdout);
      return Code(ExitStatus::Success);
    case Command::DemoDisk:
      return WriteBuiltInDemoDisk(line.target) ? Code(ExitStatus::Success)
                                               : Code(ExitStatus::CommandFailed);
    case Command::Convert:
      if (line.convert.menuTemplate) return WriteMenuTemplate(line.target, line.convert.force);
      return RunConvertCommand(line.target, line.output, line.convert);
    case Command::ConvertText:
      return RunConvertTextCommand(line.target, line.output, line.convert.force);
    case Command::Check:
      if (line.watch) return RunCheckWatch(line.target, line.subfolder, line.run.machine);
      return RunCheckCommand(line.target, line.subfolder, line.run.machine);
    case Command::Export:
      if (line.collection.merge) return RunCollectionMerge(line.output);
      if (IsCollectionFolder(line.target))
        return RunCollectionExport(line.target, line.output, line.run.machine, line.collection);
      if (line.collection.shards != 0)
        throw UsageError("export: --shard splits a folder of disks; " + line.target.string() +
                         " is one disk");
      return RunExportCommand(line.target, line.subfolder, line.output, line.run.machine,
                              line.exportMetadata);
    case Command::Shell:
    case Command::View:
      break;
  }
  if (line.choose && (line.headless || line.watch || line.command != Command::Shell))
    throw UsageError(
        "--choose opens the window's chooser of disks: diskmag --choose [DISK], "
        "without --headless, --watch or a command");
  const Program program = line.command == Command::View ? ViewProgram(line) : ShellOnDisk(line);
  line.run.windowTitle = "diskmag — " + program.titleName;
  if (line.headless && line.watch)
    throw UsageError("--watch shows the disk in the window; \"diskmag check --watch\" is headless");
  if (line.headless) return host::RunHeadless(line.run, program.run);
  line.run.machine.clock = platform::ClockMode::Real;
  RememberDisk(program.disk);
  line.run.chooserAtStart = line.choose && line.target.empty();
  line.run.startNote = ConfigNote(line.configWarnings);
  if (line.watch) {
    if (line.command != Command::Shell || line.target.empty())
      throw UsageError("--watch needs a disk: diskmag --watch DISK");
    line.run.watch = WatchDisk(line.target, line.subfolder, line.run.machine);
  } else {
    line.run.openDropped = [shown = line.command == Command::Shell ? line.target : fs::path()](
                               const fs::path& dropped) mutable {
      return OpenDroppedDisk(dropped, shown);
    };
  }
  auto* runWindow =
      host::ModuleFunction<host::RunWindowFunction>(host::kWindowModule, host::kRunWindowSymbol);
  return runWindow(line.run, program.run);
}

// Runs the command line; `windowRun` tells whether it asked for a window.
int RunCommandLine(int argc, char** argv, bool& windowRun) {
  try {
    CommandLine line = ParseCommandLine(argc, argv);
    for (const std::string& warning : line.configWarnings) TellUser(warning);
    windowRun = (line.command == Command::Shell || line.command == Command::View) && !line.headless;
    return Run(line);
  } catch (const UsageError& error) {
    TellUser(std::string(error.what()) + "\nRun \"diskmag --help\" for the options.");
    return Code(ExitStatus::Refused);
  } catch (const DiskRefusal& error) {
    TellUser(error.what());
    return Code(ExitStatus::Refused);
  } catch (const host::ModuleError& error) {
    TellUser(std::string(error.what()) + "\nReinstall diskmag, or run with --headless.");
    return Code(ExitStatus::Refused);
  } catch (const std::bad_alloc&) {
    std::fputs(host::kOutOfMemoryLine, stderr);
    return Code(ExitStatus::InternalFault);
  } catch (const std::exception& error) {
    TellUser(error.what());
    return Code(ExitStatus::CommandFailed);
  }
}

// A window run started without a terminal (from the desktop) shows what it told the user in a
// message box when it failed; Ctrl+Break (255) and a lost screenshot are no such failure.
void ShowFailureInBox(int status) {
  constexpr int kCtrlBreak = 255;
  if (status == 0 || status == kCtrlBreak || status == Code(ExitStatus::OutputFailed)) return;
  const std::string kept = host::KeptForUser();
  if (kept.empty() || ::isatty(STDERR_FILENO) || !DisplayAvailable()) return;
  try {
    host::ModuleFunction<host::ShowMessageBoxFunction>(host::kWindowModule,
                                                       host::kShowMessageBoxSymbol)(kept.c_str());
  } catch (const host::ModuleError&) {
    // Without the window module the message is on standard error alone.
  }
}

}  // namespace

int Main(int argc, char** argv) {
  bool windowRun = false;
  const int status = RunCommandLine(argc, argv, windowRun);
  if (windowRun) ShowFailureInBox(status);
  return status;
}

}  // namespace app
