/*
 * Turns a config file into text, and text into settings. ReadConfigFile takes only a small regular
 * file and refuses others with a UsageError; ReadConfigLines splits the text it is given into
 * settings and problems. They share no state, and a bad line is no failure: it becomes an entry
 * with its own message, so the lines after it are still read.
 */
#include "app/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "app/command_line.h"

namespace app {
namespace {

// Each `why` starts with a verb, the path being the subject of the sentence. It throws, so a
// caller that holds a descriptor has to close it first.
[[noreturn]] void Refuse(const std::filesystem::path& path, const std::string& why) {
  throw UsageError("the config file " + path.string() + " " + why);
}

// Links do not turn up here: the status comes from stat, which follows them.
std::string KindOf(const struct stat& status) {
  if (S_ISDIR(status.st_mode)) return "a folder";
  if (S_ISFIFO(status.st_mode)) return "a pipe";
  if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) return "a device";
  if (S_ISSOCK(status.st_mode)) return "a socket";
  return "no regular file";
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// '\r' is among the blanks so that CRLF files read the same: lines are split at '\n' alone, and
// Trimmed takes the rest of the line end away.
constexpr std::string_view kBlanks = " \t\r";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The length of the UTF-8 sequence that `lead` begins; 0 for a byte that begins none.
std::size_t SequenceLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  // Continuation bytes (0x80 to 0xBF) and bytes from 0xF8 up end here.
  return 0;
}

// Whether `text` is UTF-8 without control characters (a tab is a blank).
bool PlainText(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = std::uint8_t(text[at]);
    const std::size_t length = SequenceLength(lead);
    // A sequence that the text's end cuts off fails here, before the loop below would read past
    // the end.
    if (length == 0 || at + length > text.size()) return false;
    if (length == 1 && ((lead < 0x20 && lead != '\t') || lead == 0x7F)) return false;
    for (std::size_t i = 1; i < length; ++i) {
      if ((std::uint8_t(text[at + i]) & 0xC0) != 0x80) return false;
    }
    at += length;
  }
  return true;
}

std::string_view Unquoted(std::string_view value) {
  // The size test keeps a lone quote from counting as both the opening and the closing one.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

std::string ConfigWarning(const std::filesystem::path& path, int line, std::string_view what) {
  return path.string() + ":" + std::to_string(line) + ": " + std::string(what);
}

std::vector<ConfigLine> ReadConfigLines(std::string_view text) {
  std::vector<ConfigLine> lines;
  auto problem = [&](int line, std::string what) { lines.push_back({line, "", "", what}); };
  if (text.starts_with(kByteOrderMark)) {
    problem(1,
            "a byte-order mark begins the file (some editors write one); it is skipped, the "
            "line read after it");
    text.remove_prefix(kByteOrderMark.size());
  }
  int number = 0;
  for (std::size_t start = 0; start < text.size();) {
    // A last line without '\n' gives npos, which min turns into the text's size; start then passes
    // the size and the loop ends.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = Trimmed(text.substr(start, end - start));
    start = end + 1;
    ++number;
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    const std::string quoted = Quoted(line);
    // Tested first, so that the messages below quote only plain text.
    if (!PlainText(line)) {
      problem(number,
              "this line holds control characters or bytes that are no UTF-8 text; it is "
              "skipped");
    } else if (line.front() == '[' && line.back() == ']') {
      // Tested before the '=', so "[a=b]" is a header and no setting.
      problem(number, quoted +
                          " is a section header, which diskmag's settings have none of; the "
                          "line is skipped, the settings after it are read");
    } else if (const std::size_t equals = line.find('='); equals == std::string_view::npos) {
      problem(number, quoted + " is no NAME = VALUE setting (it has no '='); the line is skipped");
    } else if (const std::string_view name = Trimmed(line.substr(0, equals)); name.empty()) {
      problem(number, quoted + " names no setting before its '='; the line is skipped");
    } else {
      // The first '=' divides the line: "a = b = c" sets a to "b = c". Blanks go before the quotes
      // do, so blanks inside quotes stay in the value. An empty value is still a setting.
      lines.push_back(
          {number, std::string(name), std::string(Unquoted(Trimmed(line.substr(equals + 1)))), ""});
    }
  }
  return lines;
}

std::optional<std::string> ReadConfigFile(const std::filesystem::path& path, bool given) {
  // What the name leads to is looked at before it is opened: opening a pipe or a device may
  // wait or act.
  struct stat seen {};
  if (::stat(path.c_str(), &seen) != 0) {
    // Kept at once, because the lstat below may overwrite errno.
    const int reason = errno;
    struct stat link {};
    // No file of that name; a link of that name that leads nowhere is not passed over.
    if (reason == ENOENT && !given && ::lstat(path.c_str(), &link) != 0) return std::nullopt;
    Refuse(path, std::string("cannot be read: ") + std::strerror(reason));
  }
  if (!S_ISREG(seen.st_mode)) Refuse(path, "is " + KindOf(seen) + ", not a file");
  if (std::uint64_t(seen.st_size) > kLargestConfigBytes)
    Refuse(path, "is larger than " + std::to_string(kLargestConfigBytes / 1024) + " KB");
  // The name may lead elsewhere by now: O_NONBLOCK keeps the opening of a pipe from waiting for a
  // writer, and O_NOCTTY keeps a terminal from becoming the controlling one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) Refuse(path, std::string("cannot be read: ") + std::strerror(errno));
  struct stat opened {};
  // One byte more than the limit, so that a file which grew after the stat shows up as too large
  // instead of being cut without notice.
  std::string text(kLargestConfigBytes + 1, '\0');
  std::size_t done = 0;
  // Device and inode together identify a file: this is the one that was checked above, or nothing
  // is read from it.
  const bool same = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
                    opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino;
  while (same && done < text.size()) {
    const ssize_t got = ::read(fd, text.data() + done, text.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += std::size_t(got);
  }
  ::close(fd);
  // Refused only after the close, since Refuse throws and would leave the descriptor open.
  if (!same) Refuse(path, "changed while it was opened");
  if (done > kLargestConfigBytes)
    Refuse(path, "is larger than " + std::to_string(kLargestConfigBytes / 1024) + " KB");
  text.resize(done);
  return text;
}

std::string Quoted(std::string_view value) {
  // Cut between characters: count UTF-8 lead bytes.
  std::size_t characters = 0, at = 0;
  // Stops at the lead byte of the first character too many, so no character is split: 81 two-byte
  // letters are cut at byte 160, while 80 reach the end and stay whole.
  for (; at < value.size(); ++at) {
    if ((std::uint8_t(value[at]) & 0xC0) == 0x80) continue;
    if (characters == kQuotedValueChars) break;
    ++characters;
  }
  if (at == value.size()) return "\"" + std::string(value) + "\"";
  return "\"" + std::string(value.substr(0, at)) + "…\"";
}

}  // namespace app
