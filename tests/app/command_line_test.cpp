// The command line: defaults, the effect of every option, subcommands, and the errors.

#include "app/command_line.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

using app::Command;
using app::CommandLine;

CommandLine Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "diskmag");
  std::vector<const char*> argv;
  for (const std::string& word : words) argv.push_back(word.c_str());
  return app::ParseCommandLine(int(argv.size()), argv.data());
}

TEST(CommandLine, DefaultsAreTheFaithfulMachine) {
  const CommandLine line = Parse({});
  EXPECT_EQ(line.command, Command::Shell);
  EXPECT_TRUE(line.target.empty());
  EXPECT_FALSE(line.headless);
  EXPECT_EQ(line.run.machine.adapter, platform::Adapter::Vga);
  EXPECT_TRUE(line.run.machine.mousePresent);
  EXPECT_EQ(line.run.scaling, host::ScalingMode::Sharp);
  EXPECT_EQ(line.run.audioFilter, host::AudioFilter::Card);
  EXPECT_EQ(line.run.volumePercent, 100);
  EXPECT_TRUE(line.run.machine.soundCardPresent);
  EXPECT_EQ(line.run.machine.soundBlasterBase, 0x220);
  EXPECT_EQ(line.run.machine.memoryKb, 400u);
  EXPECT_EQ(line.run.machine.pace, platform::Pace::Period);
  EXPECT_EQ(line.run.timeLimitSeconds, 10.0);
  EXPECT_EQ(line.run.scale, 0);
  EXPECT_FALSE(line.run.fullscreen);
}

struct OptionCase {
  const char* name;
  std::vector<std::string> words;
  std::function<bool(const CommandLine&)> holds;
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class OptionEffectTest : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionEffectTest, IsApplied) { EXPECT_TRUE(GetParam().holds(Parse(GetParam().words))); }

INSTANTIATE_TEST_SUITE_P(
    Options, OptionEffectTest,
    ::testing::Values(
        OptionCase{"Adapter",
                   {"--adapter", "hercules"},
                   [](auto& l) { return l.run.machine.adapter == platform::Adapter::Hercules; }},
        OptionCase{"NoAdapter",
                   {"--adapter", "none"},
                   [](auto& l) { return l.run.machine.adapter == platform::Adapter::None; }},
        OptionCase{"NoMouse", {"--no-mouse"}, [](auto& l) { return !l.run.machine.mousePresent; }},
        OptionCase{"SbPort",
                   {"--sb-port", "240"},
                   [](auto& l) { return l.run.machine.soundBlasterBase == 0x240; }},
        OptionCase{"SbPortWithPrefix",
                   {"--sb-port", "0x210"},
                   [](auto& l) { return l.run.machine.soundBlasterBase == 0x210; }},
        OptionCase{"NoSoundCard",
                   {"--no-sound-card"},
                   [](auto& l) { return !l.run.machine.soundCardPresent; }},
        OptionCase{
            "Memory", {"--memory", "128"}, [](auto& l) { return l.run.machine.memoryKb == 128; }},
        OptionCase{"FastPace",
                   {"--pace", "fast"},
                   [](auto& l) { return l.run.machine.pace == platform::Pace::Fast; }},
        OptionCase{"Scale", {"--scale", "3"}, [](auto& l) { return l.run.scale == 3; }},
        OptionCase{"Fullscreen", {"--fullscreen"}, [](auto& l) { return l.run.fullscreen; }},
        OptionCase{"ScalingInteger",
                   {"--scaling", "integer"},
                   [](auto& l) { return l.run.scaling == host::ScalingMode::Integer; }},
        OptionCase{"ScalingSmooth",
                   {"--scaling", "smooth"},
                   [](auto& l) { return l.run.scaling == host::ScalingMode::Smooth; }},
        OptionCase{"AudioFilterNone",
                   {"--audio-filter", "none"},
                   [](auto& l) { return l.run.audioFilter == host::AudioFilter::None; }},
        OptionCase{"Volume", {"--volume", "35"}, [](auto& l) { return l.run.volumePercent == 35; }},
        OptionCase{"Headless", {"--headless"}, [](auto& l) { return l.headless; }},
        OptionCase{"ScriptImpliesHeadless",
                   {"--script", "s.txt"},
                   [](auto& l) { return l.headless && l.run.scriptPath == "s.txt"; }},
        OptionCase{
            "ShotDir", {"--shot-dir", "shots"}, [](auto& l) { return l.run.shotDir == "shots"; }},
        OptionCase{"Wav", {"--wav", "out.wav"}, [](auto& l) { return l.run.wavPath == "out.wav"; }},
        OptionCase{"TimeLimit",
                   {"--time-limit", "2.5"},
                   [](auto& l) { return l.run.timeLimitSeconds == 2.5; }},
        OptionCase{"DiskDir",
                   {"--headless", "disk"},
                   [](auto& l) { return l.command == Command::Shell && l.target == "disk"; }},
        OptionCase{"View",
                   {"view", "--kind", "q", "pics/a.bin"},
                   [](auto& l) {
                     return l.command == Command::View && l.kind == 'q' && l.target == "pics/a.bin";
                   }},
        OptionCase{"ViewArticle",
                   {"view", "--kind", "a", "--article", "Vorwort", "d/artikel.dat"},
                   [](auto& l) { return l.kind == 'a' && l.article == "Vorwort"; }},
        OptionCase{"CommonOptionsAfterView",
                   {"view", "x.pcx", "--headless", "--adapter", "ega"},
                   [](auto& l) {
                     return l.command == Command::View && l.headless &&
                            l.run.machine.adapter == platform::Adapter::Ega;
                   }},
        OptionCase{"DemoDisk",
                   {"demo-disk", "out"},
                   [](auto& l) { return l.command == Command::DemoDisk && l.target == "out"; }},
        OptionCase{"Help", {"--help"}, [](auto& l) { return l.command == Command::Help; }},
        OptionCase{"ShortHelp", {"-h"}, [](auto& l) { return l.command == Command::Help; }},
        OptionCase{"HelpWinsOverAMissingFile",
                   {"view", "--help"},
                   [](auto& l) { return l.command == Command::Help; }},
        OptionCase{
            "Version", {"--version"}, [](auto& l) { return l.command == Command::Version; }}),
    [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
  const char* name;
  std::vector<std::string> words;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class CommandLineErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(CommandLineErrorTest, IsAUsageError) {
  EXPECT_THROW(Parse(GetParam().words), app::UsageError);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, CommandLineErrorTest,
    ::testing::Values(
        ErrorCase{"UnknownOption", {"--bogus"}}, ErrorCase{"UnknownAdapter", {"--adapter", "cga"}},
        ErrorCase{"SbPortBetweenBases", {"--sb-port", "225"}},
        ErrorCase{"SbPortOutside", {"--sb-port", "300"}},
        ErrorCase{"SbPortNotHex", {"--sb-port", "2x0"}},
        ErrorCase{"MemoryTooSmall", {"--memory", "10"}},
        ErrorCase{"MemoryTooLarge", {"--memory", "1024"}},
        ErrorCase{"UnknownPace", {"--pace", "turbo"}},
        ErrorCase{"ScaleNotANumber", {"--scale", "big"}},
        ErrorCase{"UnknownScaling", {"--scaling", "blur"}},
        ErrorCase{"UnknownFilter", {"--audio-filter", "hifi"}},
        ErrorCase{"VolumeTooLoud", {"--volume", "101"}},
        ErrorCase{"MissingConfig", {"--config", "/no/such.ini"}},
        ErrorCase{"NegativeTimeLimit", {"--time-limit", "-1"}},
        ErrorCase{"TimeLimitNotANumber", {"--time-limit", "soon"}},
        ErrorCase{"MissingValue", {"--script"}}, ErrorCase{"EmptyMemory", {"--memory", ""}},
        ErrorCase{"EmptyAdapter", {"--adapter", ""}}, ErrorCase{"EmptyShotDir", {"--shot-dir", ""}},
        ErrorCase{"KindWithoutView", {"--kind", "q", "disk"}},
        ErrorCase{"UnknownKind", {"view", "--kind", "z", "f"}},
        ErrorCase{"ViewWithoutFile", {"view"}}, ErrorCase{"DemoDiskWithoutFolder", {"demo-disk"}},
        ErrorCase{"TwoDiskDirs", {"a", "b"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, HelpListsEveryOptionWithItsDefault) {
  const std::string help = app::HelpText();
  for (const char* option : {"--adapter vga|ega|hercules|none",
                             "--no-mouse",
                             "--sb-port HEX",
                             "--no-sound-card",
                             "--memory KB",
                             "--pace period|fast",
                             "--scale N",
                             "--fullscreen",
                             "--headless",
                             "--script FILE",
                             "--shot-dir DIR",
                             "--wav FILE",
                             "--time-limit S",
                             "--scaling sharp|integer|smooth",
                             "--audio-filter card|none",
                             "--volume PERCENT",
                             "--config FILE",
                             "--write-config",
                             "--kind a|g|p|q|l",
                             "--article NAME",
                             "--help",
                             "--version",
                             "diskmag view [options] FILE",
                             "diskmag demo-disk DIR"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  EXPECT_NE(help.find("(default 400)"), std::string::npos);
}

// --help, alone or after a command: that command's usage and options, in 80 columns.
struct HelpCase {
  const char* name;
  std::vector<std::string> words;
  std::vector<std::string> shown;   // parts of the help
  std::vector<std::string> absent;  // parts of other commands' help
};

void PrintTo(const HelpCase& c, std::ostream* os) { *os << c.name; }

class CommandHelp : public ::testing::TestWithParam<HelpCase> {};

TEST_P(CommandHelp, ShowsTheCommandsOwnHelpInEightyColumns) {
  const CommandLine line = Parse(GetParam().words);
  ASSERT_EQ(line.command, Command::Help);
  const std::string help = app::HelpText(line.helpFor);
  for (const std::string& part : GetParam().shown)
    EXPECT_NE(help.find(part), std::string::npos) << part << " in\n" << help;
  for (const std::string& part : GetParam().absent)
    EXPECT_EQ(help.find(part), std::string::npos) << part << " in\n" << help;
  for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos;
       start = end + 1) {
    const std::string text = help.substr(start, end - start);
    const auto columns = std::count_if(text.begin(), text.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    EXPECT_LE(columns, 80) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryCommand, CommandHelp,
    ::testing::Values(
        HelpCase{"Whole",
                 {"--help"},
                 {"diskmag [options] [DISK]", "diskmag check [options] DISK", "an archive (zip",
                  "floppy disk image", "--colours", "--jobs", "Window keys", "Exit status"},
                 {}},
        HelpCase{"View",
                 {"view", "--help"},
                 {"diskmag view [options] FILE", "--kind", "a article", "q PCX viewer", "--adapter",
                  "--help"},
                 {"diskmag check", "--colours", "--jobs", "--watch", "--choose", "Exit status"}},
        HelpCase{"DemoDisk", {"demo-disk", "--help"}, {"diskmag demo-disk DIR"}, {"--adapter"}},
        HelpCase{
            "Convert",
            {"convert", "--help"},
            {"diskmag convert [options] IN OUT", "--menu-template OUT.png", "--colours", "--force"},
            {"--adapter", "--jobs", "convert-text [options]"}},
        HelpCase{"ConvertText",
                 {"convert-text", "--help"},
                 {"diskmag convert-text [options] IN OUT", "--force"},
                 {"--colours", "--adapter"}},
        HelpCase{"Check",
                 {"check", "--help"},
                 {"diskmag check [options] DISK", "floppy disk image", "--memory", "--watch",
                  "--subdir"},
                 {"diskmag view", "--adapter", "--colours", "--jobs", "Exit status"}},
        HelpCase{"CheckWithItsDisk", {"check", "some.zip", "-h"}, {"diskmag check"}, {"--jobs"}},
        HelpCase{"Export",
                 {"export", "--help"},
                 {"diskmag export [options] DISK OUT", "--merge OUT", "--jobs", "--shard",
                  "an archive (zip"},
                 {"--adapter", "--colours", "diskmag check"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The config file: a temporary XDG_CONFIG_HOME of the test's own (ctest points every test at an
// empty one), holding diskmag/diskmag.ini.
class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(home_ / "diskmag");
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_ = old;
    setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
  }
  void TearDown() override { setenv("XDG_CONFIG_HOME", old_.c_str(), 1); }
  void WriteConfig(const std::string& text) {
    std::ofstream(home_ / "diskmag" / "diskmag.ini") << text;
  }

  support::TempFolder folder_{"config-home"};
  std::filesystem::path home_ = folder_.path();
  std::string old_;
};

TEST_F(ConfigFileTest, SettingsComeFromTheFileAndTheCommandLineWins) {
  WriteConfig("adapter = ega\nscaling = smooth\nvolume = 40\nfullscreen = true\nno-mouse = true\n");
  const CommandLine fromFile = Parse({});
  EXPECT_EQ(fromFile.run.machine.adapter, platform::Adapter::Ega);
  EXPECT_EQ(fromFile.run.scaling, host::ScalingMode::Smooth);
  EXPECT_EQ(fromFile.run.volumePercent, 40);
  EXPECT_TRUE(fromFile.run.fullscreen);
  EXPECT_FALSE(fromFile.run.machine.mousePresent);
  const CommandLine overridden = Parse({"--adapter", "hercules", "--volume", "90"});
  EXPECT_EQ(overridden.run.machine.adapter, platform::Adapter::Hercules);
  EXPECT_EQ(overridden.run.volumePercent, 90);
  EXPECT_EQ(overridden.run.scaling, host::ScalingMode::Smooth);
}

// A run's own inputs are never taken from the file: each is a warning, and the run goes on without
// it.
TEST_F(ConfigFileTest, ARunsOwnInputsNeverComeFromTheFile) {
  for (const char* name : {"wav", "script", "headless", "time-limit", "config", "write-config"}) {
    WriteConfig(std::string(name) + " = x\n");
    const CommandLine line = Parse({});
    ASSERT_EQ(line.configWarnings.size(), 1u) << name;
    EXPECT_NE(line.configWarnings[0].find("diskmag.ini:1: \"" + std::string(name) +
                                          "\" is given on the command line only"),
              std::string::npos)
        << line.configWarnings[0];
    EXPECT_EQ(line.command, Command::Shell) << name;
    EXPECT_FALSE(line.headless) << name;
    EXPECT_TRUE(line.run.wavPath.empty()) << name;
  }
}

TEST_F(ConfigFileTest, WrittenConfigReadsBackAsTheSameSettings) {
  WriteConfig("memory = 256\n");
  const CommandLine written = Parse({"--write-config", "--scaling", "integer", "--sb-port", "240",
                                     "--no-sound-card", "--shot-dir", "/tmp/Meine \"Bilder\" ä"});
  ASSERT_EQ(written.command, Command::WriteConfig);
  EXPECT_NE(written.configText.find("# the display adapter of the emulated PC"), std::string::npos)
      << written.configText;
  EXPECT_EQ(written.configText.find("\nwav="), std::string::npos) << written.configText;
  std::ofstream(home_ / "other.ini") << written.configText;
  WriteConfig("");
  const CommandLine read = Parse({"--config", (home_ / "other.ini").string()});
  EXPECT_TRUE(read.configWarnings.empty()) << testing::PrintToString(read.configWarnings);
  EXPECT_EQ(read.run.machine.memoryKb, 256u);
  EXPECT_EQ(read.run.scaling, host::ScalingMode::Integer);
  EXPECT_EQ(read.run.machine.soundBlasterBase, 0x240);
  EXPECT_FALSE(read.run.machine.soundCardPresent);
  EXPECT_TRUE(read.run.machine.mousePresent);
  EXPECT_EQ(read.run.machine.adapter, platform::Adapter::Vga);
  EXPECT_EQ(read.run.shotDir, "/tmp/Meine \"Bilder\" ä");
}

// Config files that are no plain text of settings: a pipe or a device is never opened (nothing
// waits for a writer), a file beyond 64 KB is not read. Named by --config, such a file is a
// refusal; as the default file, a warning, and the run goes on without it.
struct UnreadableConfig {
  const char* name;
  void (*make)(const std::filesystem::path& file);  // makes diskmag.ini
  std::string message;                              // a part of the refusal and the warning
};

void PrintTo(const UnreadableConfig& c, std::ostream* out) { *out << c.name; }

class UnreadableConfigFile : public ConfigFileTest,
                             public testing::WithParamInterface<UnreadableConfig> {};

TEST_P(UnreadableConfigFile, IsRefusedWhenNamedAndAWarningAsTheDefault) {
  const std::filesystem::path file = home_ / "diskmag" / "diskmag.ini";
  GetParam().make(file);
  try {
    Parse({"--config", file.string()});
    FAIL() << "accepted";
  } catch (const app::UsageError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find(file.string() + " " + GetParam().message), std::string::npos) << message;
  }
  const CommandLine line = Parse({"--adapter", "ega"});
  ASSERT_EQ(line.configWarnings.size(), 1u);
  EXPECT_NE(line.configWarnings[0].find(file.string() + " " + GetParam().message),
            std::string::npos)
      << line.configWarnings[0];
  EXPECT_NE(line.configWarnings[0].find("its settings are not used"), std::string::npos);
  EXPECT_EQ(line.run.machine.adapter, platform::Adapter::Ega);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableConfigFile,
    testing::Values(
        UnreadableConfig{"Pipe",
                         [](const auto& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
                         "is a pipe"},
        UnreadableConfig{"LinkToAPipe",
                         [](const auto& file) {
                           ASSERT_EQ(::mkfifo((file.string() + ".fifo").c_str(), 0600), 0);
                           std::filesystem::create_symlink(file.string() + ".fifo", file);
                         },
                         "is a pipe"},
        UnreadableConfig{
            "Device", [](const auto& file) { std::filesystem::create_symlink("/dev/zero", file); },
            "is a device"},
        UnreadableConfig{"Folder",
                         [](const auto& file) { std::filesystem::create_directory(file); },
                         "is a folder"},
        UnreadableConfig{"LargerThan64KB",
                         [](const auto& file) {
                           std::ofstream(file) << "adapter = ega\n" << std::string(64 * 1024, '#');
                         },
                         "is larger than 64 KB"},
        UnreadableConfig{"LinkLeadingNowhere",
                         [](const auto& file) {
                           std::filesystem::create_symlink(file.string() + ".gone", file);
                         },
                         "cannot be read: No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// A line that is no setting, or no setting of the file's, is one warning naming the file and the
// line, and is skipped; the lines around it are read.
struct ConfigLineCase {
  const char* name;
  std::string text;     // the file's text before a last good line
  std::string warning;  // a part of the one warning, after "diskmag.ini:"
};

void PrintTo(const ConfigLineCase& c, std::ostream* out) { *out << c.name; }

class ConfigFileWarning : public ConfigFileTest,
                          public testing::WithParamInterface<ConfigLineCase> {};

TEST_P(ConfigFileWarning, NamesThePathAndLineAndSkipsOnlyThatLine) {
  WriteConfig("# diskmag's settings\n" + GetParam().text + "\nscaling = smooth\n");
  const CommandLine line = Parse({});
  ASSERT_EQ(line.configWarnings.size(), 1u) << testing::PrintToString(line.configWarnings);
  const std::string& warning = line.configWarnings[0];
  EXPECT_NE(warning.find((home_ / "diskmag" / "diskmag.ini").string() + ":" + GetParam().warning),
            std::string::npos)
      << warning;
  EXPECT_LT(warning.size(), home_.string().size() + 200) << warning;
  EXPECT_EQ(line.run.scaling, host::ScalingMode::Smooth);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigFileWarning,
    testing::Values(
        ConfigLineCase{"UnknownName", "turbo = on",
                       "2: \"turbo\" is no setting; the line is skipped"},
        ConfigLineCase{"AnotherCommandsOption", "kind = q", "2: \"kind\" is no setting"},
        ConfigLineCase{"NoEquals", "fullscreen", "2: \"fullscreen\" is no NAME = VALUE setting"},
        ConfigLineCase{"NoName", " = vga", "2: \"= vga\" names no setting"},
        ConfigLineCase{"SectionHeader", "[window]\nvolume = 40",
                       "2: \"[window]\" is a section header"},
        ConfigLineCase{"Junk", "\x01\x02\xFF\xFE", "2: this line holds control characters"},
        ConfigLineCase{"NoUtf8", "shot-dir = /home/b\xE4r", "2: this line holds control"},
        ConfigLineCase{"BadValue", "\nadapter = cga",
                       "3: --adapter: \"cga\" is not vga, ega, hercules or none; the line is "
                       "skipped"},
        ConfigLineCase{"LongValueQuotedShort", "adapter = " + std::string(50'000, 'x'),
                       "2: --adapter: \"" + std::string(80, 'x') + "…\" is not"},
        ConfigLineCase{"NoValue", "memory =", "2: \"memory\" has no value"},
        ConfigLineCase{"FlagNeitherTrueNorFalse", "fullscreen = maybe",
                       "2: \"fullscreen\" is \"maybe\", not true or false"},
        ConfigLineCase{"SetTwice", "volume = 10\nvolume = 40",
                       "3: \"volume\" is set on line 2 too; this line wins"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file of many lines that are no settings gives ten warnings at most, the last one counting the
// rest.
TEST_F(ConfigFileTest, ManyBadLinesGiveTenWarnings) {
  std::string text;
  for (int i = 0; i < 500; ++i) text += "junk line\n";
  WriteConfig(text + "volume = 40\n");
  const CommandLine line = Parse({});
  ASSERT_EQ(line.configWarnings.size(), 10u);
  EXPECT_NE(line.configWarnings[8].find("diskmag.ini:9: "), std::string::npos);
  EXPECT_NE(line.configWarnings[9].find("diskmag.ini: 491 more problems like these"),
            std::string::npos)
      << line.configWarnings[9];
  EXPECT_EQ(line.run.volumePercent, 40);
}

// What the lines say reaches the settings: quotes are taken away, the later of two lines wins, a
// byte-order mark is passed over with a warning, and flags take the words of a yes or a no.
TEST_F(ConfigFileTest, LinesGiveTheirValues) {
  WriteConfig(
      "\xEF\xBB\xBF"
      "adapter = \"ega\"\r\n; a comment\r\n  volume=10\nvolume = '40'\nfullscreen = On\n"
      "no-mouse = no\n");
  const CommandLine line = Parse({});
  EXPECT_EQ(line.run.machine.adapter, platform::Adapter::Ega);
  EXPECT_EQ(line.run.volumePercent, 40);
  EXPECT_TRUE(line.run.fullscreen);
  EXPECT_TRUE(line.run.machine.mousePresent);
  ASSERT_EQ(line.configWarnings.size(), 2u) << testing::PrintToString(line.configWarnings);
  EXPECT_NE(line.configWarnings[0].find("diskmag.ini:1: a byte-order mark"), std::string::npos);
  EXPECT_NE(line.configWarnings[1].find("diskmag.ini:4: \"volume\" is set on line 3 too"),
            std::string::npos);
}

}  // namespace
