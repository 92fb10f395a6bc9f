#include "app/check_text.h"

#include <algorithm>
#include <cstdint>

#include "platform/runtime/cp437.h"
#include "platform/runtime/dos_names.h"

namespace app {
namespace {

constexpr std::size_t kMenuNameChars = 12;  // the file name field of menu.dat
constexpr std::size_t kReadChars = 255;     // the run-time's line read
constexpr std::size_t kTextFileChars = 80;  // a text file line's string
constexpr std::size_t kArticleChars = 200;  // an article line's string
constexpr std::size_t kVisibleArticleColumns = 79;
constexpr std::size_t kTabWidth = 8;  // both listers put eight blanks for a TAB
constexpr std::string_view kEndLine = "*Ende*";

std::string Utf8(std::string_view cp437) { return platform::Utf8FromCp437(cp437); }

std::string_view WithoutTrailingBlanks(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A name as it matches when case and trailing blanks do not count.
std::string Folded(std::string_view cp437) {
  return platform::DosUpper(WithoutTrailingBlanks(cp437));
}

bool IsAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiLower(int c) { return c >= 'a' && c <= 'z'; }

// Latin-1 codes of the German letters.
constexpr int kLatin1SmallUmlauts[] = {0xE4, 0xF6, 0xFC};  // ä ö ü
constexpr int kLatin1Capitals[] = {0xC4, 0xD6, 0xDC};      // Ä Ö Ü
constexpr int kLatin1SharpS = 0xDF;

bool OneOf(int c, const int (&codes)[3]) { return std::find(codes, codes + 3, c) != codes + 3; }

// Whether the byte at `at` reads as a German letter in Latin-1 where it stands. In code page
// 437 these codes are Σ ÷ ⁿ and the box and block characters ─ ╓ ▄ ▀, so each counts only in
// the place a letter takes: a small umlaut next to an ASCII letter, a capital umlaut before a
// small ASCII letter, ß after a small letter.
bool Latin1GermanLetterAt(std::string_view line, std::size_t at) {
  const int c = std::uint8_t(line[at]);
  const int before = at > 0 ? std::uint8_t(line[at - 1]) : ' ';
  const int after = at + 1 < line.size() ? std::uint8_t(line[at + 1]) : ' ';
  if (OneOf(c, kLatin1SmallUmlauts)) return IsAsciiLetter(before) || IsAsciiLetter(after);
  if (OneOf(c, kLatin1Capitals)) return IsAsciiLower(after);
  if (c == kLatin1SharpS) return IsAsciiLower(before) || OneOf(before, kLatin1SmallUmlauts);
  return false;
}

std::string ConvertCommand(std::string_view name, const std::string& diskLabel) {
  const std::string path = diskLabel + "/" + Utf8(name);
  return "diskmag convert-text --force " + path + " " + path;
}

// Levenshtein distance, for the nearest article name.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::string Position(std::string_view file, std::size_t line, std::size_t column) {
  return Utf8(file) + ":" + std::to_string(line) + ":" + std::to_string(column);
}

void EncodingScan::Feed(std::string_view line, std::size_t lineNumber) {
  if (lineNumber == 1 && line.starts_with(platform::kUtf8ByteOrderMark)) byteOrderMark_ = true;
  for (std::size_t at = 0; at < line.size();) {
    const std::size_t start = at;
    if (std::uint8_t(line[at]) < 0x80) {
      ++at;
      continue;
    }
    if (!firstLatin1_ && Latin1GermanLetterAt(line, at)) firstLatin1_ = Place{lineNumber, at + 1};
    platform::DecodeUtf8(line, at);
    if (at - start == 1) {
      ++strayBytes_;
    } else {
      ++utf8Sequences_;
      if (!firstUtf8_) firstUtf8_ = Place{lineNumber, start + 1};
    }
  }
}

std::optional<Finding> EncodingScan::Result(std::string_view name,
                                            const std::string& diskLabel) const {
  const std::string fix = "; convert it with: " + ConvertCommand(name, diskLabel);
  if (byteOrderMark_) {
    return Finding{Position(name, 1, 1),
                   "starts with a UTF-8 byte-order mark (shown as \"∩╗┐\"): the file is UTF-8, "
                   "the program reads code page 437" +
                       fix};
  }
  if (utf8Sequences_ > 0 && utf8Sequences_ > strayBytes_) {
    return Finding{Position(name, firstUtf8_->line, firstUtf8_->column),
                   "the file seems to be UTF-8 (an umlaut shows as two signs such as \"├╝\", a "
                   "box character as three); the program reads code page 437" +
                       fix};
  }
  if (firstLatin1_ && utf8Sequences_ == 0) {
    return Finding{Position(name, firstLatin1_->line, firstLatin1_->column),
                   "the file may be Latin-1 or Windows-1252 (a German letter at its Latin-1 "
                   "code shows as another sign); if so" +
                       fix,
                   true};
  }
  return std::nullopt;
}

std::optional<std::size_t> CutColumn(std::string_view line, std::size_t readChars,
                                     std::size_t keptChars) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (i >= readChars) return i + 1;
    width += line[i] == '\t' ? kTabWidth : 1;
    if (width > keptChars) return i + 1;
  }
  return std::nullopt;
}

std::optional<Finding> TextFileLineWidth(std::string_view file, std::string_view line,
                                         std::size_t lineNumber) {
  const std::optional<std::size_t> cut = CutColumn(line, kTextFileChars, kTextFileChars);
  if (!cut) return std::nullopt;
  return Finding{Position(file, lineNumber, *cut),
                 "the line is longer than 80 characters (TABs count 8): the lister cuts it "
                 "here; break the line before this column"};
}

std::optional<Finding> ArticleLineWidth(std::string_view line, std::size_t lineNumber) {
  const std::string_view file = "artikel.dat";
  if (const std::optional<std::size_t> cut = CutColumn(line, kReadChars, kArticleChars)) {
    return Finding{Position(file, lineNumber, *cut),
                   "the line is longer than 200 characters (TABs count 8): the lister cuts it "
                   "here; break the line before this column"};
  }
  if (const std::optional<std::size_t> hidden =
          CutColumn(line, kReadChars, kVisibleArticleColumns)) {
    return Finding{Position(file, lineNumber, *hidden),
                   "the line is wider than the 79 visible columns (TABs count 8): the reader "
                   "scrolls sideways to see the rest",
                   true};
  }
  return std::nullopt;
}

std::optional<Finding> BlankInMenuName(std::string_view line, std::size_t lineNumber) {
  const std::string_view field = line.substr(std::min<std::size_t>(1, line.size()), 12);
  const std::size_t blank = field.find(' ');
  if (blank == std::string_view::npos || blank == 0) return std::nullopt;
  const std::size_t after = field.find_first_not_of(' ', blank);
  if (after == std::string_view::npos) return std::nullopt;
  return Finding{Position("menu.dat", lineNumber, blank + 2),
                 "a blank inside the file name field (columns 2 to 13): the program takes only \"" +
                     Utf8(field.substr(0, blank)) + "\" and loses \"" +
                     Utf8(WithoutTrailingBlanks(field.substr(after))) +
                     "\"; write the name without blanks and start the title in column 14"};
}

ArticleFileScan::ArticleFileScan(const std::vector<std::string>& names) {
  for (const std::string& name : names) looseMatches_.emplace(Folded(name), std::nullopt);
}

void ArticleFileScan::Feed(std::string_view line, std::size_t lineNumber) {
  const std::string folded = Folded(line);
  const bool endLine = line == kEndLine;
  if (!endLine && folded == platform::DosUpper(kEndLine)) {
    endLines_.push_back({Position("artikel.dat", lineNumber, 1),
                         "the end line reads \"" + Utf8(line) +
                             "\": the lister ends an article only at \"*Ende*\" exactly (this "
                             "case, no blanks), so the article runs on into the next; write "
                             "\"*Ende*\""});
  }
  const bool couldBeAName = !line.empty() && line.size() <= kMenuNameChars &&
                            line.find(' ') == std::string_view::npos &&
                            folded != platform::DosUpper(kEndLine);
  if (couldBeAName) names_.push_back({std::string(line), lineNumber});
  const auto loose = looseMatches_.find(folded);
  if (loose != looseMatches_.end() && !loose->second)
    loose->second = Line{std::string(line), lineNumber};
}

Finding ArticleFileScan::MissingArticle(const std::string& entry, std::string_view name) const {
  const auto loose = looseMatches_.find(Folded(name));
  if (loose != looseMatches_.end() && loose->second) {
    return {Position("artikel.dat", loose->second->number, 1),
            "the header line \"" + Utf8(loose->second->text) + "\" matches the entry " + entry +
                " only when case and trailing blanks do not count; the lister looks for a line "
                "that reads exactly \"" +
                Utf8(name) + "\": write the name the same in both files"};
  }
  const Line* nearest = nullptr;
  std::size_t nearestDistance = 0;
  for (const Line& header : names_) {
    const std::size_t distance = EditDistance(Folded(header.text), Folded(name));
    if (!nearest || distance < nearestDistance) {
      nearest = &header;
      nearestDistance = distance;
    }
  }
  std::string what =
      "no article \"" + Utf8(name) + "\" in artikel.dat: the lister shows an empty page";
  // A name that far off is no likely slip of the pen.
  const std::size_t farthest = std::max<std::size_t>(2, name.size() / 2);
  if (nearest && nearestDistance <= farthest) {
    what += "; the nearest name is \"" + Utf8(nearest->text) + "\" at artikel.dat line " +
            std::to_string(nearest->number) + ": write the name the same in both files";
  }
  return {entry, what};
}

}  // namespace app
