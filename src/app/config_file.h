#pragma once
// The config file read like any file from outside: only a regular file (a link to one will do),
// never a pipe or a device, which are refused before anything is read; at most 64 KB of it. Its
// text is NAME = VALUE lines; blank lines and lines that start with '#' or ';' are comments, and
// every other line that is no setting is a warning naming the file and the line, never passed
// over in silence. Values quoted in messages are cut to a length a line can show.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

inline constexpr std::size_t kLargestConfigBytes = 64 * 1024;
inline constexpr std::size_t kQuotedValueChars = 80;

// The file's text; nullopt when there is no file (nor a link) of that name and it was not `given`
// (the default file may be absent). Throws UsageError naming the file and the reason otherwise.
std::optional<std::string> ReadConfigFile(const std::filesystem::path& path, bool given);

// A line of a config file that is a NAME = VALUE setting, blanks around both taken away and the
// value without the quotes around it; or one that is none, with what is wrong with it (and that
// it is skipped).
struct ConfigLine {
  int line = 0;
  std::string name, value;
  std::string problem;  // empty for a setting
};

// The lines of a config file's `text` that are settings or problems, in their order. Problems: a
// byte-order mark (skipped, the line read after it), a section header, a line without '=', one
// without a name, and one with control characters or bytes that are no UTF-8.
std::vector<ConfigLine> ReadConfigLines(std::string_view text);

// "PATH:LINE: what".
std::string ConfigWarning(const std::filesystem::path& path, int line, std::string_view what);

// `value` in double quotes, cut to kQuotedValueChars characters with "…" when longer.
std::string Quoted(std::string_view value);

}  // namespace app
