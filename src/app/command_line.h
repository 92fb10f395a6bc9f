#pragma once
// The command line:
//   diskmag [options] [DISK]         the shell on a disk (a folder, an archive or a disk image)
//   diskmag view [options] FILE      one viewer on one file
//   diskmag demo-disk DIR            the built-in demo disk written into DIR
//   diskmag convert IN OUT           a PNG picture made into PCX or ILBM
//   diskmag convert-text IN OUT      a UTF-8 or Latin-1 text made into code page 437
//   diskmag check DISK               a disk checked for what would stop the program
//   diskmag export DISK OUT          a disk (or a folder of disks) exported as a browsable folder
//   diskmag export --merge OUT       a collection's index from its --shard parts
// Every option is one row of a table (name, value, default, allowed values, help); parsing, the
// --help text and the config file all come from it. The machine and presentation options can
// also come from $XDG_CONFIG_HOME/diskmag/diskmag.ini (or --config FILE); the command line wins.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/convert_command.h"
#include "app/export_collection.h"
#include "app/export_command.h"
#include "host/common/front_end.h"

namespace app {

enum class Command {
  Shell,
  View,
  DemoDisk,
  Convert,
  ConvertText,
  Check,
  Export,
  Help,
  Version,
  WriteConfig
};

struct CommandLine {
  Command command = Command::Shell;
  host::RunOptions run;   // machine, script, screenshots, WAV, time limit, window
  bool headless = false;  // --headless, or implied by --script
  bool watch = false;     // --watch: the shell or check again after each change of the disk
  bool choose = false;    // --choose: the window's chooser of disks at the start
  Command helpFor = Command::Help;  // --help after a command: that command's help; else Help
  std::filesystem::path target;     // DISK (empty when not given), FILE, DIR, convert's IN or
                                    // export's DISK
  std::filesystem::path output;     // convert's and export's OUT
  ConvertOptions convert;           // convert --colours, --dither, --keep-size; --force of both
                                    // convert commands
  std::optional<char> kind;         // view --kind a|g|p|q|l
  std::string article;              // view --article NAME (UTF-8)
  std::string configText;           // --write-config: the settings as a commented config file
  std::string subfolder;            // --subdir NAME: the disk among several in an archive
  std::filesystem::path from;       // view --from ARCHIVE: FILE is a name on that archive's disk
  CollectionOptions collection;     // export -j N, --shard K/N, --merge
  ExportMetadata exportMetadata;    // export --title, --issue
  // What in the config file was passed over, each naming the file (and the line): for the user,
  // the run goes on without it.
  std::vector<std::string> configWarnings;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The config file read when no --config is given: $XDG_CONFIG_HOME/diskmag/diskmag.ini, with
// ~/.config for an unset XDG_CONFIG_HOME.
std::filesystem::path DefaultConfigPath();

// Throws UsageError for an unknown option, a bad value or a missing argument.
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The whole help, or with a command (View … Export) that command's own.
std::string HelpText(Command command = Command::Help);
std::string VersionText();

// One option as the help and the manual describe it, in the table's order.
struct OptionDescription {
  std::string_view name;      // without the leading dashes
  std::string_view value;     // the value's name; empty for a flag
  std::string_view fallback;  // the default; empty for none
  std::string allowed;        // the values allowed; empty when free
  std::string_view help;
  std::string_view command;  // the subcommand it belongs to; empty for every command
};
std::vector<OptionDescription> DescribeOptions();

}  // namespace app
