// The command line: defaults, the effect of every option, subcommands, and the errors.

#include "app/command_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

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
  for (const char* option :
       {"--adapter vga|ega|hercules|none", "--no-mouse", "--sb-port HEX", "--no-sound-card",
        "--memory KB", "--pace period|fast", "--scale N", "--fullscreen", "--headless",
        "--script FILE", "--shot-dir DIR", "--wav FILE", "--time-limit S", "--kind a|g|p|q|l",
        "--article NAME", "--help", "--version", "diskmag view [options] FILE",
        "diskmag demo-disk DIR"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
  EXPECT_NE(help.find("(default 400)"), std::string::npos);
  for (std::size_t start = 0, end; (end = help.find('\n', start)) != std::string::npos;
       start = end + 1)
    EXPECT_LE(end - start, 100u) << help.substr(start, end - start);
}

}  // namespace
