#pragma once
// The config file read like any file from outside: only a regular file (a link to one will do),
// never a pipe or a device, which are refused before anything is read; at most 64 KB of it.
// Values quoted in messages are cut to a length a line can show.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace app {

inline constexpr std::size_t kLargestConfigBytes = 64 * 1024;
inline constexpr std::size_t kQuotedValueChars = 80;

// The file's text; nullopt when there is no file of that name and it was not `given` (the
// default file may be absent). Throws UsageError naming the file and the reason otherwise.
std::optional<std::string> ReadConfigFile(const std::filesystem::path& path, bool given);

// `value` in double quotes, cut to kQuotedValueChars characters with "…" when longer.
std::string Quoted(std::string_view value);

}  // namespace app
