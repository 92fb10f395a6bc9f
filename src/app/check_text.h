#pragma once
// The text rules of `diskmag check`: what a reader would see wrong in menu.dat, artikel.dat and
// the text files, found line by line as the run-time reads them (at most 255 characters a line)
// and reported with the line and column (counted from 1) and the fix.
//
// - Encoding: a file saved as UTF-8 (with or without a byte-order mark) shows two or three signs
//   for each umlaut or box character; one saved as Latin-1 shows wrong letters. UTF-8 is told by
//   well-formed multi-byte sequences, which code page 437 text almost never holds; Latin-1 only
//   by German letters at their Latin-1 codes beside ASCII letters, since CP437's box and block
//   characters sit at codes that are letters in Latin-1 (and then only as a note).
// - Widths: where the listers cut a line (a text file's at 80 characters, an article's at 200
//   after TAB expansion), and article lines wider than the 79 visible columns (a note: the lister
//   scrolls sideways).
// - Articles: end lines that are nearly "*Ende*", header lines that match an entry's name only
//   in case or trailing blanks, and the nearest name for an article that is missing.
// - Menu lines: a blank inside the file name field, where the name is cut.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

struct Finding {
  std::string where;  // "file:line:column" or an entry, UTF-8
  std::string what;   // what the reader sees and how to fix it
  bool note = false;  // works, but may not be meant: leaves the exit status alone
};
using Findings = std::vector<Finding>;

// "name:line:column".
std::string Position(std::string_view file, std::size_t line, std::size_t column);

// The encoding a text file seems to be in, from its lines fed in order.
class EncodingScan {
 public:
  void Feed(std::string_view line, std::size_t lineNumber);
  // The finding for the file `name` (a CP437 DOS name) on the disk at `diskLabel` (for the
  // command that converts it), if it is not code page 437.
  std::optional<Finding> Result(std::string_view name, const std::string& diskLabel) const;

 private:
  struct Place {
    std::size_t line = 0, column = 0;
  };
  bool byteOrderMark_ = false;
  std::size_t utf8Sequences_ = 0, strayBytes_ = 0;
  std::optional<Place> firstUtf8_, firstLatin1_;
};

// Where a line read with at most `readChars` characters, its TABs then expanded to eight blanks
// and the result kept to `keptChars`, loses characters: the column of the first character cut,
// counted in the line as written; nullopt when nothing is cut.
std::optional<std::size_t> CutColumn(std::string_view line, std::size_t readChars,
                                     std::size_t keptChars);

// The width findings of one line of a text file (kind g) and of artikel.dat.
std::optional<Finding> TextFileLineWidth(std::string_view file, std::string_view line,
                                         std::size_t lineNumber);
std::optional<Finding> ArticleLineWidth(std::string_view line, std::size_t lineNumber);

// A blank inside the file name field (columns 2 to 13) of a menu line.
std::optional<Finding> BlankInMenuName(std::string_view line, std::size_t lineNumber);

// artikel.dat as the article rules see it: made with the names the menu's articles are looked
// for under (CP437), its lines fed in order, then asked per name.
class ArticleFileScan {
 public:
  explicit ArticleFileScan(const std::vector<std::string>& names);
  void Feed(std::string_view line, std::size_t lineNumber);
  // End lines written nearly as "*Ende*" (another case, trailing blanks): problems.
  const Findings& EndLineFindings() const { return endLines_; }
  // For a name that no line matches exactly: the first line that matches it but for case and
  // trailing blanks, or else the nearest line that could be a name, and its number.
  Finding MissingArticle(const std::string& entry, std::string_view name) const;

 private:
  struct Line {
    std::string text;
    std::size_t number = 0;
  };
  std::map<std::string, std::optional<Line>> looseMatches_;  // by folded name
  std::vector<Line> names_;  // lines that could be an article's name: 1 to 12 signs, no blank
  Findings endLines_;
};

}  // namespace app
