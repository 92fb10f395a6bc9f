// The texts of the demo disk are kept in disk/ as UTF-8 with LF line ends. Here they become what
// the program reads: code page 437 with CR LF, each line checked against what its reader shows
// (the menu's fixed columns, the 79 visible columns of the article lister, the 80 columns of the
// text file lister), so that the build fails on a line that would be cut.

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "demo_disk/demo_disk.h"
#include "platform/runtime/cp437.h"
#include "shell/menu_catalogue.h"

namespace demo_disk {
namespace {

constexpr std::size_t kMenuNameColumns = 12;
constexpr std::size_t kMenuTitleColumns = 60;
constexpr std::size_t kArticleColumns = 79;
constexpr std::size_t kTextFileColumns = 80;
constexpr std::size_t kTabWidth = 8;  // both listers put eight blanks for a TAB, no tab stops

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t ShownWidth(std::string_view cp437Line) {
  std::size_t width = 0;
  for (char c : cp437Line) width += c == '\t' ? kTabWidth : 1;
  return width;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// Empty when the line is a good menu line; otherwise why not.
std::string MenuLineProblem(std::string_view line) {
  if (line.empty() || shell::ActionOfKind(line[0]) == shell::NoAction)
    return "the kind letter in column 1 is not one of " + shell::KindLetters();
  std::string_view nameField = line.substr(1, kMenuNameColumns);
  std::string_view name = nameField.substr(0, nameField.find(' '));
  if (Trimmed(nameField.substr(name.size())).size() != 0)
    return "the file name field holds a blank inside the name";
  if (line.size() > 13 + kMenuTitleColumns && Trimmed(line.substr(13 + kMenuTitleColumns)).size())
    return "the title runs past column 73 (60 characters)";
  return {};
}

std::string LineProblem(std::string_view line, TextKind kind) {
  switch (kind) {
    case TextKind::Menu:
      return MenuLineProblem(line);
    case TextKind::Article:
      return ShownWidth(line) > kArticleColumns ? "more than 79 visible columns" : "";
    case TextKind::TextFile:
      return ShownWidth(line) > kTextFileColumns ? "more than 80 columns" : "";
  }
  return {};
}

std::size_t Count(std::string_view text, char c) {
  return std::size_t(std::count(text.begin(), text.end(), c));
}

}  // namespace

Bytes DosTextFile(const std::filesystem::path& source, TextKind kind) {
  const std::string text = ReadWhole(source);
  Bytes out;
  std::size_t lineNumber = 0;
  std::string_view rest = text;
  while (!rest.empty()) {
    ++lineNumber;
    const std::size_t end = rest.find('\n');
    std::string_view utf8Line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const std::string line = platform::Cp437(utf8Line);
    std::string problem = Count(line, '?') != Count(utf8Line, '?')
                              ? "a character without a code page 437 form"
                              : LineProblem(line, kind);
    if (!problem.empty()) {
      throw std::runtime_error(source.string() + ":" + std::to_string(lineNumber) + ": " + problem);
    }
    out.insert(out.end(), line.begin(), line.end());
    out.insert(out.end(), {'\r', '\n'});
  }
  return out;
}

}  // namespace demo_disk
