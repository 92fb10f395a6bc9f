#pragma once
// DOS's rule for file names: every name a program asks for and every host name on the disk is
// reduced to an 8.3 name, and the two meet only in that form.
//
// A host name (UTF-8): composed letters (a base letter and its combining mark become one
// letter); letters outside code page 437 become '_'; upper case; blanks dropped; the other
// characters DOS forbids in names become '_'; split at the last dot; the name part cut to 8
// characters, the extension to 3; a trailing dot means no extension. A name that reduces to
// nothing, or begins with a dot, cannot be reached.
//
// A requested name component (CP437) is reduced the same way; '*', '?' and ':' refuse it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The longest path DOS reaches, in characters of its 8.3 components and backslashes.
inline constexpr std::size_t kDosPathLimit = 64;

// The 8.3 form (CP437, upper case, "NAME.EXT" or "NAME") of a host name; nullopt when no DOS
// name reaches it.
std::optional<std::string> DosNameOfHostName(std::string_view hostUtf8);

// True when the host name already is its 8.3 form but for letter case: DOS sees it unchanged.
bool IsDosName(std::string_view hostUtf8);

// The 8.3 form of one requested component (no separators, not "." or ".."); nullopt when it
// names no file.
std::optional<std::string> DosNameOfComponent(std::string_view cp437);

// Upper case of code page 437 as DOS applies it to file names.
std::string DosUpper(std::string_view cp437);

}  // namespace platform
