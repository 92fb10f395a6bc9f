#pragma once
// Code page 437 ↔ UTF-8. Text on the emulated screens is CP437 bytes; it is converted only where
// it meets the host (terminal output, host file names, German program texts written in UTF-8
// source).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// UTF-8 → CP437 bytes, the text composed first (NFC: a letter and its combining marks as one
// letter); characters without a CP437 form become '?'.
std::string Cp437(std::string_view utf8);
// CP437 bytes → UTF-8 (control codes 00h–1Fh as their CP437 glyph characters where
// `glyphControls`, otherwise unchanged).
std::string Utf8FromCp437(std::string_view cp437, bool glyphControls = false);
// The Unicode code point of CP437 byte `c` (graphic glyph reading for 01h–1Fh and 7Fh).
char32_t Cp437ToUnicode(std::uint8_t c);
// What an editor may put in front of a UTF-8 file.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

// Appends code point `c` as UTF-8.
void AppendUtf8(std::string& out, char32_t c);
// The CP437 byte whose glyph is `c` (the control codes 00h–1Fh and 7Fh answer for themselves).
std::optional<std::uint8_t> Cp437FromUnicode(char32_t c);
// Decodes the UTF-8 sequence at `at` and moves past it; a malformed one (overlong, a surrogate,
// a stray continuation byte, cut short) yields U+FFFD and moves one byte on.
char32_t DecodeUtf8(std::string_view text, std::size_t& at);
// `text` made well-formed UTF-8 for the host's desktop: its UTF-8 sequences kept, each other
// byte read as Latin-1 (a folder name from a byte-for-byte copy of an old disk), the C1 control
// codes 80h–9Fh among them replaced by U+FFFD.
std::string Utf8OrLatin1(std::string_view text);

}  // namespace platform
