// The option table and its uses: CLI11 registers one option (or flag) per row, takes the rows
// that a config file may set from its NAME = VALUE lines (read by config_file.h; each line that
// is no setting of the file's is a warning naming the file and the line), and writes them back
// for --write-config in its ini format; the help text lists the rows. Each row's `apply` checks a
// value and stores it; the defaults are applied first, then the values given (the command line
// over the file).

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
enum class Scope { Everywhere, CommandLineOnly, ViewOnly, ConvertOnly, Writing, ExportOnly };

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

// The values of a choice option, written once as the value's name in the help ("a|b|c"): the
// allowed list and the refusal are made from it, and Choose answers the value's place in it.
std::vector<std::string_view> Choices(std::string_view written) {
  std::vector<std::string_view> choices;
  for (std::size_t start = 0; start <= written.size();) {
    const std::size_t bar = std::min(written.find('|', start), written.size());
    choices.push_back(written.substr(start, bar - start));
    start = bar + 1;
  }
  return choices;
}

// "a, b, c" (`last` ", ") or "a, b or c" (`last` " or ").
std::string Listed(const std::vector<std::string>& items, std::string_view last) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? last : ", ";
    text += items[i];
  }
  return text;
}

std::vector<std::string> Strings(const std::vector<std::string_view>& views) {
  return {views.begin(), views.end()};
}

std::size_t Choose(std::string_view option, const std::string& value, std::string_view written) {
  const std::vector<std::string_view> choices = Choices(written);
  const auto found = std::find(choices.begin(), choices.end(), value);
  if (found == choices.end()) Bad(option, value, Listed(Strings(choices), " or "));
  return std::size_t(found - choices.begin());
}

// The values of a number option: whole numbers from `low` to `high` in steps of `step`, written in
// `base` (hexadecimal may start with 0x).
struct NumberRange {
  long low = 0, high = -1;  // high < low: no range
  long step = 1;
  int base = 10;

  bool Empty() const { return high < low; }
  std::string Text(long number) const {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.begin(), digits.end(), number, base).ptr;
    return std::string(digits.begin(), end);
  }
  std::vector<std::string> Steps() const {
    std::vector<std::string> steps;
    for (long number = low; number <= high; number += step) steps.push_back(Text(number));
    return steps;
  }
  // For the help: "0 … 16", or every value when the steps are larger than 1.
  std::string Allowed() const {
    return step == 1 ? Text(low) + " … " + Text(high) : Listed(Steps(), ", ");
  }
  // For a refusal: what the value is not.
  std::string Refusal() const {
    return step == 1 ? "a whole number from " + Text(low) + " to " + Text(high)
                     : "one of " + Listed(Steps(), ", ");
  }
};

long Whole(std::string_view option, const std::string& value, const NumberRange& range) {
  const std::optional<long> number = Integer(value, range.low, range.high, range.base);
  if (!number || (*number - range.low) % range.step != 0) Bad(option, value, range.Refusal());
  return *number;
}

constexpr std::string_view kAdapterChoices = "vga|ega|hercules|none";
constexpr std::array<Adapter, 4> kAdapters{Adapter::Vga, Adapter::Ega, Adapter::Hercules,
                                           Adapter::None};
constexpr std::string_view kPaceChoices = "period|fast";
constexpr std::array<platform::Pace, 2> kPaces{platform::Pace::Period, platform::Pace::Fast};
constexpr std::string_view kScalingChoices = "sharp|integer|smooth";
constexpr std::array<host::ScalingMode, 3> kScalingModes{
    host::ScalingMode::Sharp, host::ScalingMode::Integer, host::ScalingMode::Smooth};
constexpr std::string_view kWheelChoices = "arrows|off";
constexpr std::string_view kAudioFilterChoices = "card|none";
constexpr std::array<host::AudioFilter, 2> kAudioFilters{host::AudioFilter::Card,
                                                         host::AudioFilter::None};
const std::string kColourChoices =
    std::to_string(kConvertColours[0]) + "|" + std::to_string(kConvertColours[1]);

constexpr NumberRange kNoRange{};  // an option whose values are choices, or free
constexpr NumberRange kSbPorts{0x210, 0x260, 0x10, 16};
constexpr NumberRange kMemoryKb{64, 640};
constexpr NumberRange kScales{0, 16};
constexpr NumberRange kVolumePercent{0, 100};
constexpr NumberRange kTimeLimitSeconds{0, 86400};
constexpr NumberRange kJobs{1, 1024};

// K/N with 1 <= K <= N.
void ApplyShard(const std::string& value, CommandLine& line) {
  const std::size_t slash = value.find('/');
  const std::optional<long> shards =
      slash == std::string::npos ? std::nullopt : Integer(value.substr(slash + 1), 1, 1 << 20);
  const std::optional<long> shard =
      shards ? Integer(value.substr(0, slash), 1, *shards) : std::nullopt;
  if (!shard) Bad("shard", value, "K/N with 1 <= K <= N");
  line.collection.shard = unsigned(*shard);
  line.collection.shards = unsigned(*shards);
}

void ApplyTimeLimit(const std::string& value, CommandLine& line) {
  double seconds = -1;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
  if (error != std::errc() || end != value.data() + value.size() ||
      !(seconds >= double(kTimeLimitSeconds.low)) || seconds > double(kTimeLimitSeconds.high))
    Bad("time-limit", value,
        "a number of seconds from " + kTimeLimitSeconds.Text(kTimeLimitSeconds.low) + " to " +
            kTimeLimitSeconds.Text(kTimeLimitSeconds.high));
  line.run.timeLimitSeconds = seconds;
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

// The help of --kind: what each letter shows and the kinds that extensions stand for, from the
// shell's table.
std::string KindHelp() {
  std::vector<std::string> viewers;
  for (const shell::EntryKind& kind : shell::kEntryKinds)
    if (shell::HasViewer(kind.action))
      viewers.push_back(std::string(1, kind.letter) + " " + std::string(kind.name));
  std::string text = "view: the viewer that shows FILE: " + Listed(viewers, ", ") +
                     "; without --kind by the extension:";
  for (const shell::EntryKind& kind : shell::kEntryKinds) {
    std::vector<std::string> extensions;
    for (std::string_view extension : kind.extensions)
      if (!extension.empty()) extensions.emplace_back(extension);
    if (!extensions.empty()) text += " " + Listed(extensions, " and ") + " " + kind.letter + ",";
  }
  return text + " others " + shell::KindOfAction(shell::GraphicsLister)->letter;
}
const std::string kKindHelp = KindHelp();

void ApplyKind(const std::string& value, CommandLine& line) {
  line.kind = Choices(kViewerKindChoices)[Choose("kind", value, kViewerKindChoices)][0];
}

struct OptionRow {
  std::string_view name;   // without the leading dashes
  std::string_view value;  // the value's name in the help ("a|b|c" for choices); empty for a flag
  std::string_view fallback;  // the default, applied before parsing; empty for none
  NumberRange range;          // a number option's values; none for others
  std::string_view help;
  Scope scope;
  void (*apply)(const std::string& value, CommandLine& line);  // nullptr: handled by CLI11
};

// The values allowed, for the help and the manual: the choices, the range, or empty when free.
std::string Allowed(const OptionRow& row) {
  if (row.value.find('|') != std::string_view::npos)
    return Listed(Strings(Choices(row.value)), ", ");
  return row.range.Empty() ? "" : row.range.Allowed();
}

const std::array<OptionRow, 39> kOptions{{
    {"adapter", kAdapterChoices, "vga", kNoRange, "the display adapter of the emulated PC",
     Scope::Everywhere,
     [](const std::string& value, CommandLine& line) {
       line.run.machine.adapter = kAdapters[Choose("adapter", value, kAdapterChoices)];
     }},
    {"no-mouse", "", "", kNoRange, "no mouse driver", Scope::Everywhere,
     [](const std::string&, CommandLine& line) { line.run.machine.mousePresent = false; }},
    {"sb-port", "HEX", "220", kSbPorts, "the sound card's base port", Scope::Everywhere,
     [](const std::string& value, CommandLine& line) {
       line.run.machine.soundBlasterBase = std::uint16_t(Whole("sb-port", value, kSbPorts));
     }},
    {"no-sound-card", "", "", kNoRange, "no sound card", Scope::Everywhere,
     [](const std::string&, CommandLine& line) { line.run.machine.soundCardPresent = false; }},
    {"memory", "KB", "400", kMemoryKb, "conventional memory for the program's heap",
     Scope::Everywhere,
     [](const std::string& value, CommandLine& line) {
       line.run.machine.memoryKb = std::uint32_t(Whole("memory", value, kMemoryKb));
     }},
    {"pace", kPaceChoices, "period", kNoRange,
     "period: disk, video memory and block moves take the time they took on the PC of the "
     "time; fast: pictures at once",
     Scope::Everywhere,
     [](const std::string& value, CommandLine& line) {
       line.run.machine.pace = kPaces[Choose("pace", value, kPaceChoices)];
     }},
    {"scale", "N", "0", kScales, "initial window scale; 0 picks the largest that fits",
     Scope::Everywhere,
     [](const std::string& value, CommandLine& line) {
       line.run.scale = int(Whole("scale", value, kScales));
     }},
    {"scaling", kScalingChoices, "sharp", kNoRange,
     "window: whole-factor enlargement then linear to 4:3 (sharp), whole factors only with "
     "borders (integer), or linear (smooth)",
     Scope::Everywhere,
     [](const std::string& value, CommandLine& line) {
       line.run.scaling = kScalingModes[Choose("scaling", value, kScalingChoices)];
     }},
    {"fullscreen", "", "", kNoRange, "start the window in fullscreen", Scope::Everywhere,
     [](const std::string&, CommandLine& line) { line.run.fullscreen = true; }},
    {"audio-filter", kAudioFilterChoices, "card", kNoRange,
     "window: the sound through the card's analog output low-pass (card), or the converter's "
     "held steps as they are (none); --wav always records the converter's bytes",
     Scope::Everywhere,
     [](const std::string& value, CommandLine& line) {
       line.run.audioFilter = kAudioFilters[Choose("audio-filter", value, kAudioFilterChoices)];
     }},
    {"volume", "PERCENT", "100", kVolumePercent, "window: the sound's volume", Scope::Everywhere,
     [](const std::string& value, CommandLine& line) {
       line.run.volumePercent = int(Whole("volume", value, kVolumePercent));
     }},
    {"wheel", kWheelChoices, "arrows", kNoRange,
     "window: the mouse wheel as arrow keys, three lines a notch (arrows), or unseen by the "
     "program, as the period's mouse driver had it (off)",
     Scope::Everywhere,
     [](const std::string& value, CommandLine& line) {
       line.run.wheelAsArrows = Choose("wheel", value, kWheelChoices) == 0;
     }},
    {"headless", "", "", kNoRange, "run without a window on the virtual clock",
     Scope::CommandLineOnly, [](const std::string&, CommandLine& line) { line.headless = true; }},
    {"script", "FILE", "", kNoRange, "headless script to run (implies --headless)",
     Scope::CommandLineOnly,
     [](const std::string& value, CommandLine& line) {
       line.run.scriptPath = value;
       line.headless = true;
     }},
    {"shot-dir", "DIR", "", kNoRange,
     "folder for screenshots (default: headless the current folder, window the pictures folder)",
     Scope::Everywhere,
     [](const std::string& value, CommandLine& line) { line.run.shotDir = value; }},
    {"wav", "FILE", "", kNoRange, "record the sound card's output as a WAV file",
     Scope::CommandLineOnly,
     [](const std::string& value, CommandLine& line) { line.run.wavPath = value; }},
    {"time-limit", "S", "10", kTimeLimitSeconds,
     "headless: machine seconds the program gets after the script's end", Scope::CommandLineOnly,
     ApplyTimeLimit},
    {"kind", kViewerKindChoices, "", kNoRange, kKindHelp, Scope::ViewOnly, ApplyKind},
    {"article", "NAME", "", kNoRange, "view --kind a: the article in FILE to show", Scope::ViewOnly,
     [](const std::string& value, CommandLine& line) { line.article = value; }},
    {"from", "ARCHIVE", "", kNoRange, "view: FILE is a name on the disk inside this archive",
     Scope::ViewOnly, [](const std::string& value, CommandLine& line) { line.from = value; }},
    {"watch", "", "", kNoRange,
     "the window, or check: start again whenever a file of the disk changes (an author's preview)",
     Scope::CommandLineOnly, [](const std::string&, CommandLine& line) { line.watch = true; }},
    {"choose", "", "", kNoRange,
     "the window's chooser of disks (F3), open at the start when no DISK is given",
     Scope::CommandLineOnly, [](const std::string&, CommandLine& line) { line.choose = true; }},
    {"subdir", "NAME", "", kNoRange,
     "the folder inside an archive that is the disk, when several are", Scope::CommandLineOnly,
     [](const std::string& value, CommandLine& line) { line.subfolder = value; }},
    {"colours", kColourChoices, "256", kNoRange, "convert: the number of colours",
     Scope::ConvertOnly,
     [](const std::string& value, CommandLine& line) {
       line.convert.colours = kConvertColours[Choose("colours", value, kColourChoices)];
     }},
    {"dither", "", "", kNoRange, "convert: spread each pixel's colour error over its neighbours",
     Scope::ConvertOnly, [](const std::string&, CommandLine& line) { line.convert.dither = true; }},
    {"for", "p|q|l", "", kNoRange,
     "convert: fill the whole screen of that entry kind's viewer, centred on black",
     Scope::ConvertOnly,
     [](const std::string& value, CommandLine& line) {
       line.convert.forKind = Choices("p|q|l")[Choose("for", value, "p|q|l")][0];
     }},
    {"menu", "", "", kNoRange,
     "convert: a menu background (bestmenu.pcx) that keeps the menu's colours", Scope::ConvertOnly,
     [](const std::string&, CommandLine& line) { line.convert.menu = true; }},
    {"menu-template", "", "", kNoRange,
     "convert: write the menu's layout as a PNG to paint a background by (diskmag convert "
     "--menu-template OUT.png)",
     Scope::ConvertOnly,
     [](const std::string&, CommandLine& line) { line.convert.menuTemplate = true; }},
    {"keep-size", "", "", kNoRange, "convert: keep a picture larger than its screen as large",
     Scope::ConvertOnly,
     [](const std::string&, CommandLine& line) { line.convert.keepSize = true; }},
    {"force", "", "", kNoRange, "convert, convert-text: replace OUT (atomically) when it is there",
     Scope::Writing, [](const std::string&, CommandLine& line) { line.convert.force = true; }},
    {"jobs", "N", "", kJobs,
     "export: the disks of a collection exported side by side (default: one per core)",
     Scope::ExportOnly,
     [](const std::string& value, CommandLine& line) {
       line.collection.jobs = unsigned(Whole("jobs", value, kJobs));
     }},
    {"shard", "K/N", "", kNoRange, "export: only the K-th of N parts of a collection",
     Scope::ExportOnly, ApplyShard},
    {"title", "TEXT", "", kNoRange, "export: the disk's title on its pages (default: its name)",
     Scope::ExportOnly,
     [](const std::string& value, CommandLine& line) { line.exportMetadata.title = value; }},
    {"issue", "TEXT", "", kNoRange,
     "export: the issue the disk is (a number or a date), for its pages and catalogue.json",
     Scope::ExportOnly,
     [](const std::string& value, CommandLine& line) { line.exportMetadata.issue = value; }},
    {"merge", "", "", kNoRange,
     "export --merge OUT: the collection's index from the parts the --shard runs wrote to OUT",
     Scope::ExportOnly,
     [](const std::string&, CommandLine& line) { line.collection.merge = true; }},
    {"config", "FILE", "", kNoRange,
     "read the settings from FILE instead of $XDG_CONFIG_HOME/diskmag/diskmag.ini (the "
     "options above from --adapter to --shot-dir, as NAME = VALUE lines)",
     Scope::CommandLineOnly, nullptr},
    {"write-config", "", "", kNoRange,
     "print the current settings (config file and command line) as a commented config file, "
     "on standard output",
     Scope::CommandLineOnly,
     [](const std::string&, CommandLine& line) { line.command = Command::WriteConfig; }},
    {"version", "", "", kNoRange, "print the version and stop", Scope::CommandLineOnly,
     [](const std::string&, CommandLine& line) { line.command = Command::Version; }},
    {"help", "", "", kNoRange, "print this help and stop", Scope::CommandLineOnly,
     [](const std::string&, CommandLine& line) { line.command = Command::Help; }},
}};

// What CLI11 fills in: one string per option with a value (and the option, which knows whether
// it was given at all), one flag per flag.
struct Parsed {
  std::map<std::string_view, std::string> values;
  std::map<std::string_view, const CLI::Option*> given;
  std::map<std::string_view, bool> flags;
};

// The options with a short form too, as users of command-line programs expect: the letter, or
// empty.
std::string ShortForm(const OptionRow& row) {
  return row.name == "help" ? "h" : row.name == "jobs" ? "j" : "";
}

void Register(CLI::App& app, const std::vector<Scope>& scopes, Parsed& parsed) {
  for (const OptionRow& row : kOptions) {
    if (std::find(scopes.begin(), scopes.end(), row.scope) == scopes.end() || !row.apply) continue;
    const std::string letter = ShortForm(row);
    const std::string name = (letter.empty() ? "--" : "-" + letter + ",--") + std::string(row.name);
    CLI::Option* option =
        row.value.empty() ? app.add_flag(name, parsed.flags[row.name], std::string(row.help))
                          : app.add_option(name, parsed.values[row.name], std::string(row.help));
    if (!row.value.empty()) parsed.given[row.name] = option;
    option->configurable(row.scope == Scope::Everywhere);
    if (!row.fallback.empty()) option->default_str(std::string(row.fallback));
  }
}

// A command's own options, registered when the command is on the command line, just before its
// arguments are parsed: the other commands' options cost nothing.
void RegisterWhenParsed(CLI::App& command, std::vector<Scope> scopes, Parsed& parsed) {
  command.preparse_callback([&command, scopes = std::move(scopes), &parsed](std::size_t) {
    Register(command, scopes, parsed);
  });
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
constexpr std::size_t kHelpWidth = 80;

// The columns `text` takes on a terminal: its UTF-8 characters.
std::size_t Columns(std::string_view text) {
  return std::size_t(std::count_if(text.begin(), text.end(),
                                   [](char byte) { return (std::uint8_t(byte) & 0xC0) != 0x80; }));
}

// `text`, which starts at `indent`, broken at blanks into lines of at most kHelpWidth columns,
// the later ones indented to `indent`; every line ends with a line break.
std::string Wrapped(const std::string& text, std::size_t indent = kHelpColumn) {
  std::string result;
  std::size_t column = indent, start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::size_t length = end - start;
    const std::size_t width = Columns(std::string_view(text).substr(start, length));
    if (column > indent && column + 1 + width > kHelpWidth) {
      result += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (column > indent) {
      result += ' ';
      ++column;
    }
    result += text.substr(start, length);
    column += width;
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

// The words CLI11 takes for a flag's value in a file.
constexpr std::array<std::string_view, 8> kFlagWords{"true", "false", "on", "off",
                                                     "yes",  "no",    "1",  "0"};

const OptionRow* FindRow(std::string_view name) {
  for (const OptionRow& row : kOptions) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// What is wrong with `setting` for the option of its name; empty when nothing is.
std::string SettingProblem(const CLI::App& app, const ConfigLine& setting) {
  const std::string name = Quoted(setting.name);
  const CLI::Option* option = app.get_option_no_throw("--" + setting.name);
  const OptionRow* row = FindRow(setting.name);
  if (option == nullptr || row == nullptr) return name + " is no setting";
  if (!option->get_configurable()) return name + " is given on the command line only";
  if (row->value.empty()) {
    std::string word = setting.value;
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (std::find(kFlagWords.begin(), kFlagWords.end(), word) == kFlagWords.end())
      return name + " is " + Quoted(setting.value) + ", not true or false";
    return "";
  }
  if (setting.value.empty()) return name + " has no value";
  try {
    CommandLine scratch;
    row->apply(setting.value, scratch);
  } catch (const UsageError& error) {
    return error.what();
  }
  return "";
}

// The config file's settings, for the options the command line did not give; what is no setting
// of the file's is a warning, the line skipped. A file that cannot be read is refused when the
// command line named it, and else a warning.
std::vector<std::string> ApplyConfigFile(CLI::App& app, const std::filesystem::path& path,
                                         bool given) {
  if (path.empty()) return {};
  std::optional<std::string> text;
  try {
    text = ReadConfigFile(path, given);
  } catch (const UsageError& error) {
    if (given) throw;
    return {std::string(error.what()) + "; its settings are not used"};
  }
  if (!text) return {};
  std::vector<std::string> warnings;
  std::map<std::string, ConfigLine> chosen;  // by name: a later line wins
  for (const ConfigLine& line : ReadConfigLines(*text)) {
    std::string problem = line.problem;
    if (const std::string wrong = problem.empty() ? SettingProblem(app, line) : ""; !wrong.empty())
      problem = wrong + "; the line is skipped";
    const auto earlier = chosen.find(line.name);
    if (!problem.empty()) {
      warnings.push_back(ConfigWarning(path, line.line, problem));
    } else if (earlier != chosen.end()) {
      warnings.push_back(ConfigWarning(path, line.line,
                                       Quoted(line.name) + " is set on line " +
                                           std::to_string(earlier->second.line) +
                                           " too; this line wins"));
    }
    if (problem.empty()) chosen[line.name] = line;
  }
  for (const auto& [name, setting] : chosen) {
    CLI::Option* option = app.get_option("--" + name);
    if (option->count() > 0) continue;  // the command line wins
    option->add_result(setting.value);
    option->run_callback();
  }
  // A file that is no config file at all (a binary, a document) would give a warning a line.
  constexpr std::size_t kMostWarnings = 10;
  if (warnings.size() > kMostWarnings) {
    const std::size_t more = warnings.size() - (kMostWarnings - 1);
    warnings.resize(kMostWarnings - 1);
    warnings.push_back(path.string() + ": " + std::to_string(more) +
                       " more problems like these; is it a config file?");
  }
  return warnings;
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

namespace {

// The command-line library's refusals in diskmag's words: an option given twice, and the
// unknown options alone (not the arguments that came after them).
std::string InOurWords(const CLI::ParseError& error) {
  const std::string text = error.what();
  const std::size_t colon = text.find(": ");
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) && colon != std::string::npos &&
      text.find("At Most", colon) != std::string::npos)
    return text.substr(0, colon) + " is given more than once; give it once";
  if (dynamic_cast<const CLI::ExtrasError*>(&error) && colon != std::string::npos) {
    std::istringstream words(text.substr(colon + 2));
    std::vector<std::string> options, others;
    for (std::string word; words >> word;)
      (word.starts_with("-") ? options : others).push_back(word);
    if (!options.empty())
      return (options.size() == 1 ? "unknown option " : "unknown options ") + Listed(options, ", ");
    return "one argument too many: " + Listed(others, ", ");
  }
  return text;
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CLI::App app(
      "diskmag's settings. Each line NAME = VALUE sets the option --NAME; the command line wins.");
  app.set_help_flag();  // --help is a row of the table
  std::string configPath;
  CLI::Option* configOption = app.add_option("--config", configPath)->configurable(false);
  Parsed parsed;
  Register(app, {Scope::Everywhere, Scope::CommandLineOnly}, parsed);
  std::string disk, viewFile, demoDir, convertIn, convertOut, textIn, textOut, checkDir, exportDisk,
      exportOut;
  app.add_option("DISK", disk)->configurable(false);

  CLI::App* view = app.add_subcommand("view");
  view->fallthrough();
  view->set_help_flag();
  RegisterWhenParsed(*view, {Scope::ViewOnly}, parsed);
  view->add_option("FILE", viewFile)->required()->configurable(false);
  CLI::App* demo = app.add_subcommand("demo-disk");
  demo->fallthrough();
  demo->set_help_flag();
  demo->add_option("DIR", demoDir)->required()->configurable(false);
  CLI::App* convert = app.add_subcommand("convert");
  convert->fallthrough();
  convert->set_help_flag();
  RegisterWhenParsed(*convert, {Scope::ConvertOnly, Scope::Writing}, parsed);
  convert->add_option("IN", convertIn)->required()->configurable(false);
  convert->add_option("OUT", convertOut)->configurable(false);  // none with --menu-template
  CLI::App* convertText = app.add_subcommand("convert-text");
  convertText->fallthrough();
  convertText->set_help_flag();
  RegisterWhenParsed(*convertText, {Scope::Writing}, parsed);
  convertText->add_option("IN", textIn)->required()->configurable(false);
  convertText->add_option("OUT", textOut)->required()->configurable(false);
  CLI::App* check = app.add_subcommand("check");
  check->fallthrough();
  check->set_help_flag();
  check->add_option("DIR", checkDir)->required()->configurable(false);
  CLI::App* exporter = app.add_subcommand("export");
  exporter->fallthrough();
  exporter->set_help_flag();
  RegisterWhenParsed(*exporter, {Scope::ExportOnly}, parsed);
  exporter->add_option("DISK", exportDisk)->required()->configurable(false);
  exporter->add_option("OUT", exportOut)->configurable(false);  // none with --merge

  CommandLine line;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // --help wins over a missing argument ("diskmag view --help")
    if (!parsed.flags["help"]) throw UsageError(InOurWords(error));
  }
  if (parsed.flags["help"]) {
    line.command = Command::Help;
    const std::pair<const CLI::App*, Command> commands[] = {
        {view, Command::View},       {demo, Command::DemoDisk},
        {convert, Command::Convert}, {convertText, Command::ConvertText},
        {check, Command::Check},     {exporter, Command::Export}};
    for (const auto& [subcommand, command] : commands)
      if (subcommand->parsed()) line.helpFor = command;
    return line;
  }
  const bool configGiven = configOption->count() > 0;
  line.configWarnings = ApplyConfigFile(
      app, configGiven ? std::filesystem::path(configPath) : DefaultConfigPath(), configGiven);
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
    if (line.convert.menuTemplate != convertOut.empty())
      throw UsageError(line.convert.menuTemplate ? "convert --menu-template takes one file: OUT.png"
                                                 : "convert needs IN and OUT");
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
    if (line.collection.merge != exportOut.empty())
      throw UsageError(line.collection.merge ? "export --merge takes one folder: OUT"
                                             : "export needs DISK and OUT");
    if (line.collection.merge && line.collection.shards != 0)
      throw UsageError("export: --merge joins the parts; it takes no --shard");
    if (line.collection.merge) line.output = std::exchange(line.target, {});
  } else {
    line.target = disk;
  }
  return line;
}

namespace {

// What DISK may be, below the usage of the commands that take one.
constexpr std::string_view kDiskHelp =
    "DISK is a folder, an archive (zip, lzh, rar, 7z, cab, tar, cpio, iso9660) or a floppy disk "
    "image (FAT12/FAT16, also inside an archive); a path to a disk's menu.dat (in any case) "
    "stands for its folder.";

// One way to call a command, for the help.
struct Usage {
  Command command;
  std::string_view synopsis;
  std::string_view help;
};

constexpr Usage kUsages[] = {
    {Command::Shell, "diskmag [options] [DISK]",
     "run the shell on DISK; without DISK the current folder if it holds menu.dat, else the "
     "built-in demo disk"},
    {Command::Shell, "diskmag --choose [DISK]",
     "the window with its chooser of disks (F3) open at the start when no DISK is given"},
    {Command::Shell, "diskmag --watch DISK", "the window, started again on each change of DISK"},
    {Command::View, "diskmag view [options] FILE", "run one viewer on one file"},
    {Command::DemoDisk, "diskmag demo-disk DIR", "write the built-in demo disk into DIR"},
    {Command::Convert, "diskmag convert [options] IN OUT",
     "make a PNG or JPEG picture into OUT.pcx or OUT.lbm"},
    {Command::Convert, "diskmag convert --menu-template OUT.png",
     "the menu's layout, to paint a background by"},
    {Command::ConvertText, "diskmag convert-text [options] IN OUT",
     "make a UTF-8 or Latin-1 text into code page 437 with CR LF"},
    {Command::Check, "diskmag check [options] DISK",
     "report what a reader would see wrong in DISK, with file, line, column and the fix"},
    {Command::Export, "diskmag export [options] DISK OUT",
     "write DISK as a folder of web pages, PNG, WAV and a catalogue.json (OUT missing or "
     "empty); DISK may also be a folder of disks, a collection"},
    {Command::Export, "diskmag export --merge OUT",
     "the collection's index from its --shard parts"},
};

// The options a command's own help lists: those of its scopes and those named (options of the
// whole command line that the command reads too), and --help.
struct CommandOptions {
  Command command;
  std::vector<Scope> scopes;
  std::vector<std::string_view> names;
};

const std::vector<CommandOptions>& OptionsOfCommands() {
  static const std::vector<CommandOptions> commands{
      {Command::View,
       {Scope::Everywhere, Scope::ViewOnly},
       {"headless", "script", "wav", "time-limit", "subdir", "config"}},
      {Command::DemoDisk, {}, {}},
      {Command::Convert, {Scope::ConvertOnly, Scope::Writing}, {}},
      {Command::ConvertText, {Scope::Writing}, {}},
      {Command::Check, {}, {"memory", "watch", "subdir"}},
      {Command::Export, {Scope::ExportOnly}, {"subdir"}},
  };
  return commands;
}

bool Lists(const CommandOptions& command, const OptionRow& row) {
  return row.name == "help" ||
         std::find(command.scopes.begin(), command.scopes.end(), row.scope) !=
             command.scopes.end() ||
         std::find(command.names.begin(), command.names.end(), row.name) != command.names.end();
}

std::string OptionHelp(const OptionRow& row) {
  const std::string letter = ShortForm(row);
  std::string left = (letter.empty() ? "  --" : "  -" + letter + ", --") + std::string(row.name);
  if (!row.value.empty()) left += " " + std::string(row.value);
  std::string help(row.help);
  if (!row.fallback.empty()) help += " (default " + std::string(row.fallback) + ")";
  std::string text = HelpLine(left, help);
  if (const std::string allowed = Allowed(row); !allowed.empty())
    text += std::string(kHelpColumn, ' ') + Wrapped("allowed: " + allowed);
  return text;
}

// The usage of every command, or of `command` alone; with the words on DISK when one takes it.
std::string UsageHelp(std::optional<Command> command) {
  std::string text = "Usage:\n";
  bool takesDisk = false;
  for (const Usage& usage : kUsages) {
    if (command && usage.command != *command) continue;
    text += HelpLine("  " + std::string(usage.synopsis), usage.help);
    takesDisk = takesDisk || usage.synopsis.find("DISK") != std::string_view::npos;
  }
  return takesDisk ? text + "\n" + Wrapped(std::string(kDiskHelp), 0) : text;
}

}  // namespace

std::string HelpText(Command command) {
  const auto& commands = OptionsOfCommands();
  const auto found = std::find_if(commands.begin(), commands.end(),
                                  [&](const CommandOptions& c) { return c.command == command; });
  if (found != commands.end()) {
    std::string text = UsageHelp(command) + "\nOptions:\n";
    for (const OptionRow& row : kOptions)
      if (Lists(*found, row)) text += OptionHelp(row);
    return text + "\nEvery command and option, the window keys, the exit status: diskmag --help\n";
  }
  std::string text = UsageHelp(std::nullopt) + "\nOptions:\n";
  for (const OptionRow& row : kOptions) text += OptionHelp(row);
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
                                     : row.scope == Scope::ExportOnly  ? "export"
                                                                       : "";
    options.push_back({row.name, row.value, row.fallback, Allowed(row), row.help, command});
  }
  return options;
}

}  // namespace app
