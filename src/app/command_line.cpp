// The option table and its uses: CLI11 registers one option (or flag) per row, parses the rows
// that a config file may set from its text (read by config_file.h, CLI11's ini format), and writes
// them back for --write-config; the help text lists the rows. Each row's `apply` checks a value and
// stores it; the defaults are applied first, then the values given (the command line over the
// file).

#include "app/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>

#include "app/config_file.h"
#include "host/common/exit_status.h"
#include "host/common/host_keys.h"
#include "shell/menu_catalogue.h"
#include "version.h"

namespace app {
namespace {

using platform::Adapter;

// Where an option is accepted. Only Everywhere's options may come from the config file: a run's
// own inputs (script, WAV, headless, time limit) and the one-off switches never do.
// Writing: both convert commands.
enum class Scope { Everywhere, CommandLineOnly, ViewOnly, ConvertOnly, Writing };

struct OptionRow {
  std::string_view name;      // without the leading dashes
  std::string_view value;     // the value's name in the help; empty for a flag
  std::string_view fallback;  // the default, applied before parsing; empty for none
  std::string_view allowed;   // the values allowed, for the help; empty when free
  std::string_view help;
  Scope scope;
  void (*apply)(const std::string& value, CommandLine& line);  // nullptr: handled by CLI11
};

[[noreturn]] void Bad(std::string_view option, const std::string& value, std::string_view allowed) {
  throw UsageError("--" + std::string(option) + ": " + Quoted(value) + " is not " +
                   std::string(allowed));
}

// A whole number from `low` to `high` in `base` (hexadecimal may start with 0x).
std::optional<long> Integer(const std::string& value, long low, long high, int base = 10) {
  std::string_view digits = value;
  if (base == 16 && (digits.starts_with("0x") || digits.starts_with("0X"))) digits.remove_prefix(2);
  long number = 0;
  const auto [end, error] =
      std::from_chars(digits.data(), digits.data() + digits.size(), number, base);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      number < low || number > high)
    return std::nullopt;
  return number;
}

void ApplyAdapter(const std::string& value, CommandLine& line) {
  static const std::map<std::string, Adapter> kAdapters{{"vga", Adapter::Vga},
                                                        {"ega", Adapter::Ega},
                                                        {"hercules", Adapter::Hercules},
                                                        {"none", Adapter::None}};
  const auto found = kAdapters.find(value);
  if (found == kAdapters.end()) Bad("adapter", value, "vga, ega, hercules or none");
  line.run.machine.adapter = found->second;
}

void ApplySbPort(const std::string& value, CommandLine& line) {
  const std::optional<long> port = Integer(value, 0x210, 0x260, 16);
  if (!port || *port % 0x10 != 0) Bad("sb-port", value, "one of 210, 220, 230, 240, 250, 260");
  line.run.machine.soundBlasterBase = std::uint16_t(*port);
}

void ApplyTimeLimit(const std::string& value, CommandLine& line) {
  double seconds = -1;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (error != std::errc() || end != value.data() + value.size() || !(seconds >= 0) ||
      seconds > 86400)
    Bad("time-limit", value, "a number of seconds from 0 to 86400");
  line.run.timeLimitSeconds = seconds;
}

void ApplyScaling(const std::string& value, CommandLine& line) {
  static const std::map<std::string, host::ScalingMode> kModes{
      {"sharp", host::ScalingMode::Sharp},
      {"integer", host::ScalingMode::Integer},
      {"smooth", host::ScalingMode::Smooth}};
  const auto found = kModes.find(value);
  if (found == kModes.end()) Bad("scaling", value, "sharp, integer or smooth");
  line.run.scaling = found->second;
}

void ApplyAudioFilter(const std::string& value, CommandLine& line) {
  if (value != "card" && value != "none") Bad("audio-filter", value, "card or none");
  line.run.audioFilter = value == "card" ? host::AudioFilter::Card : host::AudioFilter::None;
}

// The kind letters of the shell's table that have a viewer, joined by `separator`.
std::string ViewerKindLetters(std::string_view separator) {
  std::string letters;
  for (const shell::EntryKind& kind : shell::kEntryKinds) {
    if (!shell::HasViewer(kind.action)) continue;
    if (!letters.empty()) letters += separator;
    letters += kind.letter;
  }
  return letters;
}
const std::string kViewerKindChoices = ViewerKindLetters("|");
const std::string kViewerKindList = ViewerKindLetters(", ");

void ApplyKind(const std::string& value, CommandLine& line) {
  if (value.size() != 1 || !shell::HasViewer(shell::ActionOfKind(value[0])))
    Bad("kind", value, "one of " + kViewerKindList);
  line.kind = value[0];
}

const std::array<OptionRow, 28> kOptions{{
    {"adapter", "vga|ega|hercules|none", "vga", "vga, ega, hercules, none",
     "the display adapter of the emulated PC", Scope::Everywhere, ApplyAdapter},
    {"no-mouse", "", "", "", "no mouse driver", Scope::Everywhere,
     [](const std::string&, CommandLine& line) { line.run.machine.mousePresent = false; }},
    {"sb-port", "HEX", "220", "210, 220, 230, 240, 250, 260", "the sound card's base port",
     Scope::Everywhere, ApplySbPort},
    {"no-sound-card", "", "", "", "no sound card", Scope::Everywhere,
     [](const std::string&, CommandLine& line) { line.run.machine.soundCardPresent = false; }},
    {"memory", "KB", "400", "64 … 640", "conventional memory for the program's heap",
     Scope::Everywhere,
     [](const std::string& value, CommandLine& line) {
       const std::optional<long> kb = Integer(value, 64, 640);
       if (!kb) Bad("memory", value, "a number of KB from 64 to 640");
       line.run.machine.memoryKb = std::uint32_t(*kb);
     }},
    {"pace", "period|fast", "period", "period, fast",
     "period: disk, video memory and block moves take the time they took on the PC of the "
     "time; fast: pictures at once",
     Scope::Everywhere,
     [](const std::string& value, CommandLine& line) {
       if (value != "period" && value != "fast") Bad("pace", value, "period or fast");
       line.run.machine.pace = value == "period" ? platform::Pace::Period : platform::Pace::Fast;
     }},
    {"scale", "N", "0", "0 … 16", "initial window scale; 0 picks the largest that fits",
     Scope::Everywhere,
     [](const std::string& value, CommandLine& line) {
       const std::optional<long> scale = Integer(value, 0, 16);
       if (!scale) Bad("scale", value, "a whole number from 0 to 16");
       line.run.scale = int(*scale);
     }},
    {"scaling", "sharp|integer|smooth", "sharp", "sharp, integer, smooth",
     "window: whole-factor enlargement then linear to 4:3 (sharp), whole factors only with "
     "borders (integer), or linear (smooth)",
     Scope::Everywhere, ApplyScaling},
    {"fullscreen", "", "", "", "start the window in fullscreen", Scope::Everywhere,
     [](const std::string&, CommandLine& line) { line.run.fullscreen = true; }},
    {"audio-filter", "card|none", "card", "card, none",
     "window: the sound through the card's analog output low-pass (card), or the converter's "
     "held steps as they are (none); --wav always records the converter's bytes",
     Scope::Everywhere, ApplyAudioFilter},
    {"volume", "PERCENT", "100", "0 … 100", "window: the sound's volume", Scope::Everywhere,
     [](const std::string& value, CommandLine& line) {
       const std::optional<long> percent = Integer(value, 0, 100);
       if (!percent) Bad("volume", value, "a whole number from 0 to 100");
       line.run.volumePercent = int(*percent);
     }},
    {"headless", "", "", "", "run without a window on the virtual clock", Scope::CommandLineOnly,
     [](const std::string&, CommandLine& line) { line.headless = true; }},
    {"script", "FILE", "", "", "headless script to run (implies --headless)",
     Scope::CommandLineOnly,
     [](const std::string& value, CommandLine& line) {
       line.run.scriptPath = value;
       line.headless = true;
     }},
    {"shot-dir", "DIR", "", "",
     "folder for screenshots (default: headless the current folder, window the pictures folder)",
     Scope::Everywhere,
     [](const std::string& value, CommandLine& line) { line.run.shotDir = value; }},
    {"wav", "FILE", "", "", "record the sound card's output as a WAV file", Scope::CommandLineOnly,
     [](const std::string& value, CommandLine& line) { line.run.wavPath = value; }},
    {"time-limit", "S", "10", "0 … 86400",
     "headless: machine seconds the program gets after the script's end", Scope::CommandLineOnly,
     ApplyTimeLimit},
    {"kind", kViewerKindChoices, "", kViewerKindList,
     "view: the viewer (article, text, full-screen picture, PCX viewer, ILBM); default from the "
     "extension: .pcx q, .lbm and .iff l, others g",
     Scope::ViewOnly, ApplyKind},
    {"article", "NAME", "", "", "view --kind a: the article in FILE to show", Scope::ViewOnly,
     [](const std::string& value, CommandLine& line) { line.article = value; }},
    {"from", "ARCHIVE", "", "", "view: FILE is a name on the disk inside this archive",
     Scope::ViewOnly, [](const std::string& value, CommandLine& line) { line.from = value; }},
    {"subdir", "NAME", "", "", "the folder inside an archive that is the disk, when several are",
     Scope::CommandLineOnly,
     [](const std::string& value, CommandLine& line) { line.subfolder = value; }},
    {"colours", "16|256", "256", "16, 256", "convert: the number of colours", Scope::ConvertOnly,
     [](const std::string& value, CommandLine& line) {
       if (value != "16" && value != "256") Bad("colours", value, "16 or 256");
       line.convert.colours = std::stoi(value);
     }},
    {"dither", "", "", "", "convert: spread each pixel's colour error over its neighbours",
     Scope::ConvertOnly, [](const std::string&, CommandLine& line) { line.convert.dither = true; }},
    {"keep-size", "", "", "", "convert: keep a picture larger than its screen as large",
     Scope::ConvertOnly,
     [](const std::string&, CommandLine& line) { line.convert.keepSize = true; }},
    {"force", "", "", "", "convert, convert-text: replace OUT (atomically) when it is there",
     Scope::Writing, [](const std::string&, CommandLine& line) { line.convert.force = true; }},
    {"config", "FILE", "", "",
     "read the settings from FILE instead of $XDG_CONFIG_HOME/diskmag/diskmag.ini (the "
     "options above from --adapter to --shot-dir, as NAME = VALUE lines)",
     Scope::CommandLineOnly, nullptr},
    {"write-config", "", "", "",
     "print the current settings (config file and command line) as a commented config file",
     Scope::CommandLineOnly,
     [](const std::string&, CommandLine& line) { line.command = Command::WriteConfig; }},
    {"version", "", "", "", "print the version and stop", Scope::CommandLineOnly,
     [](const std::string&, CommandLine& line) { line.command = Command::Version; }},
    {"help", "", "", "", "print this help and stop", Scope::CommandLineOnly,
     [](const std::string&, CommandLine& line) { line.command = Command::Help; }},
}};

// What CLI11 fills in: one string per option with a value (and the option, which knows whether
// it was given at all), one flag per flag.
struct Parsed {
  std::map<std::string_view, std::string> values;
  std::map<std::string_view, const CLI::Option*> given;
  std::map<std::string_view, bool> flags;
};

// The one option with a short form too, as users of command-line programs expect.
bool HasShortForm(const OptionRow& row) { return row.name == "help"; }

void Register(CLI::App& app, std::initializer_list<Scope> scopes, Parsed& parsed) {
  for (const OptionRow& row : kOptions) {
    if (std::find(scopes.begin(), scopes.end(), row.scope) == scopes.end() || !row.apply) continue;
    const std::string name = (HasShortForm(row) ? "-h,--" : "--") + std::string(row.name);
    CLI::Option* option =
        row.value.empty() ? app.add_flag(name, parsed.flags[row.name], std::string(row.help))
                          : app.add_option(name, parsed.values[row.name], std::string(row.help));
    if (!row.value.empty()) parsed.given[row.name] = option;
    option->configurable(row.scope == Scope::Everywhere);
    if (!row.fallback.empty()) option->default_str(std::string(row.fallback));
  }
}

void Apply(const Parsed& parsed, CommandLine& line) {
  for (const OptionRow& row : kOptions) {
    if (!row.fallback.empty()) row.apply(std::string(row.fallback), line);
  }
  for (const OptionRow& row : kOptions) {
    if (!row.apply) continue;
    if (const auto flag = parsed.flags.find(row.name); flag != parsed.flags.end() && flag->second)
      row.apply("", line);
    const auto option = parsed.given.find(row.name);
    if (option == parsed.given.end() || option->second->count() == 0) continue;
    const std::string& value = parsed.values.at(row.name);
    if (value.empty()) throw UsageError("--" + std::string(row.name) + " needs a value");
    row.apply(value, line);
  }
}

constexpr std::size_t kHelpColumn = 32;
constexpr std::size_t kHelpWidth = 100;

// `text` broken at blanks into lines that end before kHelpWidth, the later ones indented to
// kHelpColumn; every line ends with a line break.
std::string Wrapped(const std::string& text) {
  std::string result;
  std::size_t column = kHelpColumn, start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::size_t length = end - start;
    if (column > kHelpColumn && column + 1 + length > kHelpWidth) {
      result += "\n" + std::string(kHelpColumn, ' ');
      column = kHelpColumn;
    } else if (column > kHelpColumn) {
      result += ' ';
      ++column;
    }
    result += text.substr(start, length);
    column += length;
    start = end + 1;
  }
  return result + "\n";
}

// `left` with `help` wrapped beside it from kHelpColumn on (below it when `left` reaches there).
std::string HelpLine(const std::string& left, std::string_view help) {
  return left +
         (left.size() < kHelpColumn ? std::string(kHelpColumn - left.size(), ' ')
                                    : "\n" + std::string(kHelpColumn, ' ')) +
         Wrapped(std::string(help));
}

}  // namespace

namespace {

// CLI11 writes an option without a value as NAME=""; read back, that would be an empty value,
// so it goes into the file as a comment to fill in.
std::string UnsetCommentedOut(const std::string& config) {
  constexpr std::string_view kUnset = "=\"\"";
  std::string result;
  std::size_t start = 0;
  while (start < config.size()) {
    std::size_t end = config.find('\n', start);
    if (end == std::string::npos) end = config.size();
    const std::string_view line(config.data() + start, end - start);
    if (line.ends_with(kUnset) && !line.starts_with("#")) {
      result += "# " + std::string(line.substr(0, line.size() - kUnset.size())) + " = ";
    } else {
      result += line;
    }
    result += '\n';
    start = end + 1;
  }
  return result;
}

}  // namespace

namespace {

// The config file's settings, for the options the command line did not give. Only the options
// that may come from a file are taken; any other name is refused.
void ApplyConfigFile(CLI::App& app, const std::filesystem::path& path, bool given) {
  if (path.empty()) return;
  const std::optional<std::string> text = ReadConfigFile(path, given);
  if (!text) return;
  std::istringstream input(*text);
  std::vector<CLI::ConfigItem> items;
  try {
    items = CLI::ConfigINI().from_config(input);
  } catch (const CLI::Error& error) {
    throw UsageError("the config file " + path.string() + ": " + error.what());
  }
  for (const CLI::ConfigItem& item : items) {
    const std::string where = "the config file " + path.string() + " sets " + Quoted(item.name);
    CLI::Option* option =
        item.parents.empty() ? app.get_option_no_throw("--" + item.name) : nullptr;
    if (option == nullptr) throw UsageError(where + ", which is no option");
    if (!option->get_configurable())
      throw UsageError(where + ", which only the command line gives");
    if (option->count() > 0) continue;  // the command line wins
    option->add_result(item.inputs);
    option->run_callback();
  }
}

}  // namespace

std::filesystem::path DefaultConfigPath() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path folder;
  if (configHome && *configHome) {
    folder = configHome;
  } else if (home && *home) {
    folder = std::filesystem::path(home) / ".config";
  } else {
    return {};
  }
  return folder / "diskmag" / "diskmag.ini";
}

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CLI::App app(
      "diskmag's settings. Each line NAME = VALUE sets the option --NAME; the command line wins.");
  app.set_help_flag();  // --help is a row of the table
  std::string configPath;
  CLI::Option* configOption = app.add_option("--config", configPath)->configurable(false);
  Parsed parsed;
  Register(app, {Scope::Everywhere, Scope::CommandLineOnly}, parsed);
  std::string diskDir, viewFile, demoDir, convertIn, convertOut, textIn, textOut, checkDir,
      exportDisk, exportOut;
  app.add_option("DISK_DIR", diskDir)->configurable(false);

  CLI::App* view = app.add_subcommand("view");
  view->fallthrough();
  view->set_help_flag();
  Register(*view, {Scope::ViewOnly}, parsed);
  view->add_option("FILE", viewFile)->required()->configurable(false);
  CLI::App* demo = app.add_subcommand("demo-disk");
  demo->fallthrough();
  demo->set_help_flag();
  demo->add_option("DIR", demoDir)->required()->configurable(false);
  CLI::App* convert = app.add_subcommand("convert");
  convert->fallthrough();
  convert->set_help_flag();
  Register(*convert, {Scope::ConvertOnly, Scope::Writing}, parsed);
  convert->add_option("IN", convertIn)->required()->configurable(false);
  convert->add_option("OUT", convertOut)->required()->configurable(false);
  CLI::App* convertText = app.add_subcommand("convert-text");
  convertText->fallthrough();
  convertText->set_help_flag();
  Register(*convertText, {Scope::Writing}, parsed);
  convertText->add_option("IN", textIn)->required()->configurable(false);
  convertText->add_option("OUT", textOut)->required()->configurable(false);
  CLI::App* check = app.add_subcommand("check");
  check->fallthrough();
  check->set_help_flag();
  check->add_option("DIR", checkDir)->required()->configurable(false);
  CLI::App* exporter = app.add_subcommand("export");
  exporter->fallthrough();
  exporter->set_help_flag();
  exporter->add_option("DISK", exportDisk)->required()->configurable(false);
  exporter->add_option("OUT", exportOut)->required()->configurable(false);

  CommandLine line;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help wins over a missing argument ("diskmag view --help")
    if (!parsed.flags["help"]) throw UsageError(error.what());
  }
  if (parsed.flags["help"]) {
    line.command = Command::Help;
    return line;
  }
  const bool configGiven = configOption->count() > 0;
  ApplyConfigFile(app, configGiven ? std::filesystem::path(configPath) : DefaultConfigPath(),
                  configGiven);
  Apply(parsed, line);
  if (line.command == Command::WriteConfig)
    line.configText = UnsetCommentedOut(app.config_to_str(true, true));
  if (line.command == Command::Version || line.command == Command::WriteConfig) return line;
  if (view->parsed()) {
    line.command = Command::View;
    line.target = viewFile;
  } else if (demo->parsed()) {
    line.command = Command::DemoDisk;
    line.target = demoDir;
  } else if (convert->parsed()) {
    line.command = Command::Convert;
    line.target = convertIn;
    line.output = convertOut;
  } else if (convertText->parsed()) {
    line.command = Command::ConvertText;
    line.target = textIn;
    line.output = textOut;
  } else if (check->parsed()) {
    line.command = Command::Check;
    line.target = checkDir;
  } else if (exporter->parsed()) {
    line.command = Command::Export;
    line.target = exportDisk;
    line.output = exportOut;
  } else {
    line.target = diskDir;
  }
  return line;
}

std::string HelpText() {
  std::string text =
      "Usage:\n"
      "  diskmag [options] [DISK_DIR]   run the shell on a disk; without DISK_DIR the current\n"
      "                                 folder if it holds menu.dat, else the built-in demo disk\n"
      "  diskmag view [options] FILE    run one viewer on one file\n"
      "  diskmag demo-disk DIR          write the built-in demo disk into DIR\n"
      "  diskmag convert IN.png OUT     make a PNG picture into OUT.pcx or OUT.lbm (--colours,\n"
      "                                 --dither, --keep-size, --force)\n"
      "  diskmag convert-text IN OUT    make a UTF-8 or Latin-1 text into code page 437 with\n"
      "                                 CR LF (--force)\n"
      "  diskmag check DIR              report what in a disk would stop the program\n"
      "  diskmag export DISK OUT        write the disk as a folder of web pages, PNG, WAV and a\n"
      "                                 catalogue.json (OUT missing or empty)\n"
      "\nOptions:\n";
  for (const OptionRow& row : kOptions) {
    std::string left = (HasShortForm(row) ? "  -h, --" : "  --") + std::string(row.name);
    if (!row.value.empty()) left += " " + std::string(row.value);
    std::string help(row.help);
    if (!row.fallback.empty()) help += " (default " + std::string(row.fallback) + ")";
    text += HelpLine(left, help);
    if (!row.allowed.empty())
      text += std::string(kHelpColumn, ' ') + "allowed: " + std::string(row.allowed) + "\n";
  }
  text += "\nWindow keys (the program never sees them):\n" +
          host::HostKeysText("  ", kHelpColumn, host::KeyPlace::Window);
  text += "\nExit status:\n";
  text += HelpLine("  " + std::string(host::kProgramExitCodeName), host::kProgramExitCodeWhen);
  for (const host::ExitStatusRow& row : host::kExitStatusTable)
    text += HelpLine("  " + std::to_string(host::Code(row.status)), row.when);
  return text;
}

std::string VersionText() { return "diskmag " + std::string(kVersion) + "\n"; }

std::vector<OptionDescription> DescribeOptions() {
  std::vector<OptionDescription> options;
  for (const OptionRow& row : kOptions) {
    const std::string_view command = row.scope == Scope::ViewOnly      ? "view"
                                     : row.scope == Scope::ConvertOnly ? "convert"
                                     : row.scope == Scope::Writing     ? "convert, convert-text"
                                                                       : "";
    options.push_back({row.name, row.value, row.fallback, row.allowed, row.help, command});
  }
  return options;
}

}  // namespace app
