// The headless script parser: the timeline each command makes, and the errors with their line.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless/script.h"

namespace {

using host::ScriptAction;
using platform::MsToTicks;
using platform::Ticks;

// One action as text: "KIND ARGUMENTS @TICKS".
std::string Describe(const ScriptAction& action) {
  char text[96];
  switch (action.kind) {
    case ScriptAction::Kind::Key:
      std::snprintf(text, sizeof text, "key %02X/%02X", action.key.character, action.key.scanCode);
      break;
    case ScriptAction::Kind::CtrlBreak:
      std::snprintf(text, sizeof text, "ctrl-break");
      break;
    case ScriptAction::Kind::MouseMove:
      std::snprintf(text, sizeof text, "mouse %d %d", action.x, action.y);
      break;
    case ScriptAction::Kind::MouseButton:
      std::snprintf(text, sizeof text, "%s %s", action.down ? "down" : "up",
                    action.button == platform::MouseButton::Left ? "left" : "right");
      break;
    case ScriptAction::Kind::Shot:
      std::snprintf(text, sizeof text, "shot %s", action.shotName.c_str());
      break;
    case ScriptAction::Kind::Close:
      std::snprintf(text, sizeof text, "close");
      break;
    case ScriptAction::Kind::WaitIdle:
      std::snprintf(text, sizeof text, "wait idle");
      break;
  }
  return std::string(text) + " @" + std::to_string(action.time);
}

std::string At(const std::string& what, Ticks time) { return what + " @" + std::to_string(time); }

struct ParseCase {
  const char* name;
  std::string script;
  std::vector<std::string> actions;
  Ticks endTime;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class ScriptParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ScriptParseTest, MakesTheTimeline) {
  const host::Script script = host::ParseScript(GetParam().script);
  std::vector<std::string> actions;
  for (const ScriptAction& action : script.actions) actions.push_back(Describe(action));
  EXPECT_EQ(actions, GetParam().actions);
  EXPECT_EQ(script.endTime, GetParam().endTime);
}

const Ticks k250ms = MsToTicks(250), k2s = MsToTicks(2000), k1500ms = MsToTicks(1500);

INSTANTIATE_TEST_SUITE_P(
    Commands, ScriptParseTest,
    ::testing::Values(
        ParseCase{"Empty", "", {}, 0},
        ParseCase{
            "CommentsAndBlankLines", "# a comment\n\n   \t\nwait 2s  # two seconds\n", {}, k2s},
        ParseCase{"WaitsAddUp",
                  "wait 250ms\nwait 1.5s\nkey Esc\n",
                  {At("key 1B/01", k250ms + k1500ms)},
                  k250ms + k1500ms},
        ParseCase{"NamedKeys",
                  "key Down\nkey up\nkey PgDn\nkey Enter\nkey Backspace\nkey F1\nkey F10\nkey F12",
                  {At("key 00/50", 0), At("key 00/48", 0), At("key 00/51", 0), At("key 0D/1C", 0),
                   At("key 08/0E", 0), At("key 00/3B", 0), At("key 00/44", 0), At("key 00/86", 0)},
                  0},
        ParseCase{"TypedCharacters",
                  "key P\nkey p\nkey 7\nkey 0\nkey ä\nkey Z\nkey \"#\"\nkey !",
                  {At("key 50/19", 0), At("key 70/19", 0), At("key 37/08", 0), At("key 30/0B", 0),
                   At("key 84/28", 0), At("key 5A/15", 0), At("key 23/00", 0), At("key 21/00", 0)},
                  0},
        ParseCase{"TypeText",
                  "type \"Hi \\\"ß\\\"\"",
                  {At("key 48/23", 0), At("key 69/17", 0), At("key 20/39", 0), At("key 22/00", 0),
                   At("key E1/0C", 0), At("key 22/00", 0)},
                  0},
        ParseCase{"Mouse",
                  "mouse 320 240\ndown left\nwait 250ms\nup left\ndown right",
                  {At("mouse 320 240", 0), At("down left", 0), At("up left", k250ms),
                   At("down right", k250ms)},
                  k250ms},
        ParseCase{"ClickHoldsFiftyMilliseconds",
                  "click right 10 20\nshot after.png",
                  {At("mouse 10 20", 0), At("down right", 0), At("up right", MsToTicks(50)),
                   At("shot after.png", MsToTicks(50))},
                  MsToTicks(50)},
        ParseCase{"WaitIdleTakesNoScriptTime",
                  "wait 250ms\nwait idle\nkey Esc\nwait 2s\nwait idle\nclose",
                  {At("wait idle", k250ms), At("key 1B/01", k250ms), At("wait idle", k250ms + k2s),
                   At("close", k250ms + k2s)},
                  k250ms + k2s},
        ParseCase{"BreakShotClose",
                  "ctrl-break\nwait 2s\nshot Menu.PNG\nclose",
                  {At("ctrl-break", 0), At("shot Menu.PNG", k2s), At("close", k2s)},
                  k2s}),
    [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
  const char* name;
  std::string script;
  int line;
  std::string message;  // a part of the message
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ScriptErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ScriptErrorTest, NamesTheLine) {
  try {
    host::ParseScript(GetParam().script);
    FAIL() << "no error";
  } catch (const host::ScriptError& error) {
    EXPECT_EQ(error.line(), GetParam().line);
    const std::string what = error.what();
    EXPECT_EQ(what.rfind("script line " + std::to_string(GetParam().line) + ": ", 0), 0u) << what;
    EXPECT_NE(what.find(GetParam().message), std::string::npos) << what;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, ScriptErrorTest,
    ::testing::Values(
        ErrorCase{"UnknownCommand", "wait 1s\n\njump 3\n", 3, "unknown command \"jump\""},
        ErrorCase{"TimeWithoutUnit", "wait 500", 1, "not a time"},
        ErrorCase{"TimeWithBadUnit", "# c\nwait 5min", 2, "not a time"},
        ErrorCase{"TimeTwoPoints", "wait 1.2.3s", 1, "not a time"},
        ErrorCase{"MissingArgument", "wait 1s\nmouse 10", 2, "missing argument"},
        ErrorCase{"TooManyArguments", "close now", 1, "too many arguments"},
        ErrorCase{"UnknownKeyName", "key Foo", 1, "neither a key name nor one character"},
        ErrorCase{"NoCp437Form", "key €", 1, "code page 437"},
        ErrorCase{"TypeNeedsQuotes", "type Hello", 1, "double quotes"},
        ErrorCase{"UnclosedQuote", "wait 1s\ntype \"Hello", 2, "no closing quote"},
        ErrorCase{"BadButton", "down middle", 1, "left or right"},
        ErrorCase{"BadCoordinate", "mouse -1 5", 1, "not a coordinate"},
        ErrorCase{"ShotNotPng", "shot menu.bmp", 1, "ending in .png"},
        ErrorCase{"ShotWithFolder", "shot ../menu.png", 1, "plain file name"},
        ErrorCase{"ClickWithoutPosition", "click left", 1, "missing argument"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
