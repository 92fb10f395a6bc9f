// The script parser: each line is split into words (a quoted text is one word, in which a
// backslash escapes a quote or a backslash), the first word picks the command, and the command
// checks its arguments and appends its actions at the time reached so far.

#include "host/headless/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "platform/runtime/cp437.h"

namespace host {
namespace {

using platform::Ticks;

constexpr Ticks kLongestWait = platform::MsToTicks(24ull * 60 * 60 * 1000);
constexpr int kLargestCoordinate = 9999;

struct Word {
  std::string text;
  bool quoted = false;
};

class LineReader {
 public:
  LineReader(std::string_view line, int number) : line_(line), number_(number) {}

  // The words up to the end of the line or a comment.
  std::vector<Word> Words() {
    std::vector<Word> words;
    for (;;) {
      while (at_ < line_.size() && IsBlank(line_[at_])) ++at_;
      if (at_ == line_.size() || line_[at_] == '#') return words;
      words.push_back(line_[at_] == '"' ? Quoted() : Plain());
    }
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

  Word Plain() {
    const std::size_t start = at_;
    while (at_ < line_.size() && !IsBlank(line_[at_])) ++at_;
    return {std::string(line_.substr(start, at_ - start)), false};
  }

  Word Quoted() {
    Word word{"", true};
    for (++at_; at_ < line_.size(); ++at_) {
      char c = line_[at_];
      if (c == '"') {
        ++at_;
        if (at_ < line_.size() && !IsBlank(line_[at_]))
          throw ScriptError(number_, "a blank must follow the closing quote");
        return word;
      }
      if (c == '\\' && at_ + 1 < line_.size() && (line_[at_ + 1] == '"' || line_[at_ + 1] == '\\'))
        c = line_[++at_];
      word.text += c;
    }
    throw ScriptError(number_, "the quoted text has no closing quote");
  }

  std::string_view line_;
  std::size_t at_ = 0;
  int number_;
};

class Parser {
 public:
  Script Parse(std::string_view text) {
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      ++line_;
      Command(LineReader(text.substr(start, end - start), line_).Words());
      start = end + 1;
    }
    script_.endTime = now_;
    return std::move(script_);
  }

 private:
  void Command(const std::vector<Word>& words) {
    if (words.empty()) return;
    const std::string& name = words[0].text;
    if (words[0].quoted) Fail("a line must start with a command, not a quoted text");
    if (name == "wait") {
      Expect(words, 1, "wait TIME or wait idle");
      if (words[1].text == "idle" && !words[1].quoted) {
        Add({.kind = ScriptAction::Kind::WaitIdle});
      } else {
        now_ += Time(words[1].text);
      }
    } else if (name == "key") {
      Expect(words, 1, "key NAME or key CHARACTER");
      AddKey(Key(words[1]));
    } else if (name == "type") {
      Expect(words, 1, "type \"TEXT\"");
      if (!words[1].quoted) Fail("type needs its text in double quotes");
      for (char c : Characters(words[1].text)) AddKey(TypedKey(std::uint8_t(c)));
    } else if (name == "ctrl-break") {
      Expect(words, 0, "ctrl-break");
      Add({.kind = ScriptAction::Kind::CtrlBreak});
    } else if (name == "mouse") {
      Expect(words, 2, "mouse X Y");
      AddMove(Coordinate(words[1].text), Coordinate(words[2].text));
    } else if (name == "down" || name == "up") {
      Expect(words, 1, name + " left|right");
      AddButton(Button(words[1].text), name == "down");
    } else if (name == "click") {
      Expect(words, 3, "click left|right X Y");
      const platform::MouseButton button = Button(words[1].text);
      AddMove(Coordinate(words[2].text), Coordinate(words[3].text));
      AddButton(button, true);
      now_ += kClickHoldTicks;
      AddButton(button, false);
    } else if (name == "shot") {
      Expect(words, 1, "shot NAME.png");
      Add({.kind = ScriptAction::Kind::Shot, .shotName = ShotName(words[1].text)});
    } else if (name == "close") {
      Expect(words, 0, "close");
      Add({.kind = ScriptAction::Kind::Close});
    } else {
      Fail("unknown command \"" + name + "\"");
    }
  }

  [[noreturn]] void Fail(const std::string& message) const { throw ScriptError(line_, message); }

  void Expect(const std::vector<Word>& words, std::size_t arguments,
              const std::string& form) const {
    if (words.size() - 1 < arguments) Fail("missing argument: " + form);
    if (words.size() - 1 > arguments) Fail("too many arguments: " + form);
  }

  void Add(ScriptAction action) {
    action.time = now_;
    script_.actions.push_back(std::move(action));
  }
  void AddKey(ScriptKey key) { Add({.kind = ScriptAction::Kind::Key, .key = key}); }
  void AddMove(int x, int y) { Add({.kind = ScriptAction::Kind::MouseMove, .x = x, .y = y}); }
  void AddButton(platform::MouseButton button, bool down) {
    Add({.kind = ScriptAction::Kind::MouseButton, .button = button, .down = down});
  }

  // 250ms, 2s, 1.5s: a decimal number with the unit ms or s.
  Ticks Time(const std::string& text) const {
    std::size_t digits = 0;
    while (digits < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[digits])) || text[digits] == '.'))
      ++digits;
    const std::string number = text.substr(0, digits), unit = text.substr(digits);
    const std::size_t point = number.find('.');
    const bool wellFormed =
        !number.empty() && number != "." && number.find('.', point + 1) == std::string::npos;
    if (!wellFormed || (unit != "ms" && unit != "s"))
      Fail("\"" + text + "\" is not a time like 250ms or 2s");
    // Whole microseconds: the integer part and up to six decimals of the number in the unit.
    const std::string whole = number.substr(0, point),
                      fraction = point == std::string::npos ? "" : number.substr(point + 1);
    const std::uint64_t unitUs = unit == "s" ? 1'000'000 : 1'000;
    if (whole.size() > 8) Fail("the time \"" + text + "\" is too long");
    std::uint64_t us = (whole.empty() ? 0 : std::stoull(whole)) * unitUs;
    std::uint64_t scale = unitUs;
    for (char c : fraction) {
      scale /= 10;
      us += std::uint64_t(c - '0') * scale;
    }
    const Ticks ticks = platform::UsToTicks(us);
    if (ticks > kLongestWait) Fail("the time \"" + text + "\" is longer than a day");
    return ticks;
  }

  int Coordinate(const std::string& text) const {
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > kLargestCoordinate)
      Fail("\"" + text + "\" is not a coordinate (0 … 9999)");
    return value;
  }

  platform::MouseButton Button(const std::string& text) const {
    if (text == "left") return platform::MouseButton::Left;
    if (text == "right") return platform::MouseButton::Right;
    Fail("\"" + text + "\" is not a mouse button: left or right");
  }

  ScriptKey Key(const Word& word) const {
    if (!word.quoted) {
      if (std::optional<ScriptKey> named = NamedKey(word.text)) return *named;
    }
    const std::string characters = Characters(word.text);
    if (characters.size() != 1)
      Fail("\"" + word.text + "\" is neither a key name nor one character");
    return TypedKey(std::uint8_t(characters[0]));
  }

  // The CP437 characters of UTF-8 text; fails on a character code page 437 does not have.
  std::string Characters(const std::string& utf8) const {
    std::string cp437 = platform::Cp437(utf8);
    if (std::count(cp437.begin(), cp437.end(), '?') != std::count(utf8.begin(), utf8.end(), '?'))
      Fail("\"" + utf8 + "\" holds a character that code page 437 does not have");
    for (char c : cp437) {
      if (std::uint8_t(c) < 0x20) Fail("control characters cannot be typed; use a key name");
    }
    return cp437;
  }

  std::string ShotName(const std::string& name) const {
    const bool png = name.size() > 4 && (name.ends_with(".png") || name.ends_with(".PNG"));
    if (!png) Fail("\"" + name + "\" must be a file name ending in .png");
    if (name.find_first_of("/\\") != std::string::npos || name.front() == '.')
      Fail("\"" + name + "\" must be a plain file name (no folder)");
    return name;
  }

  Script script_;
  Ticks now_ = 0;
  int line_ = 0;
};

}  // namespace

Script ParseScript(std::string_view text) { return Parser().Parse(text); }

void AppendScript(Script& script, const Script& more) {
  for (ScriptAction action : more.actions) {
    action.time += script.endTime;
    script.actions.push_back(std::move(action));
  }
  script.endTime += more.endTime;
}

}  // namespace host
