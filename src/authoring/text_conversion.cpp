#include "authoring/text_conversion.h"

#include <array>
#include <utility>

#include "platform/runtime/cp437.h"
#include "platform/runtime/unicode_nfc.h"

namespace authoring {
namespace {

// Stands both for malformed UTF-8 and for a byte Windows-1252 leaves undefined.
constexpr char32_t kMalformed = 0xFFFD;

// Windows-1252's characters at 80h–9Fh (0 where it has none); the rest of the byte range is
// Latin-1, whose codes are the code points.
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80h
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88h
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90h
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98h
};

// The fallbacks for characters code page 437 lacks; any other becomes "?".
constexpr std::pair<char32_t, std::string_view> kFallbacks[] = {
    {0x2018, "'"},   {0x2019, "'"},    {0x201A, "'"},   {0x201B, "'"},   {0x2032, "'"},
    {0x2039, "<"},   {0x203A, ">"},    {0x201C, "\""},  {0x201D, "\""},  {0x201E, "\""},
    {0x201F, "\""},  {0x2033, "\""},   {0x2010, "-"},   {0x2011, "-"},   {0x2012, "-"},
    {0x2013, "-"},   {0x2014, "-"},    {0x2015, "-"},   {0x2212, "-"},   {0x2026, "..."},
    {0x20AC, "EUR"}, {0x2122, "(TM)"}, {0x00A9, "(C)"}, {0x00AE, "(R)"}, {0x00D7, "x"},
    {0x2022, "*"},   {0x2192, "->"},   {0x2190, "<-"},  {0x00B4, "'"},
};

std::string_view FallbackOf(char32_t c) {
  for (const auto& [character, fallback] : kFallbacks)
    if (character == c) return fallback;
  return "?";
}

bool IsWellFormedUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t start = at;
    // A genuine U+FFFD in the text takes three bytes, so only one that consumed a single byte
    // counts as an error.
    if (platform::DecodeUtf8(bytes, at) == kMalformed && at - start == 1) return false;
  }
  return true;
}

std::u32string Decoded(std::string_view line, SourceEncoding encoding) {
  std::u32string text;
  if (encoding == SourceEncoding::Utf8) {
    for (std::size_t at = 0; at < line.size();) text += platform::DecodeUtf8(line, at);
    // Composition turns a letter followed by a combining accent into one character, which the code
    // page may have: e and U+0301 become é. Single-byte text has no combining marks and skips
    // this.
    return platform::CanonicalComposition(text);
  }
  for (char byte : line) {
    // A plain char may be signed; without the cast, bytes from 80h up could turn negative.
    const auto c = std::uint8_t(byte);
    text += c >= 0x80 && c < 0xA0
                ? (kWindows1252High[c - 0x80] ? kWindows1252High[c - 0x80] : kMalformed)
                : char32_t(c);
  }
  return text;
}

bool IsControlByte(std::uint8_t b) { return b < 0x20 || b == 0x7F; }

// One line without its end, appended to `out` in CP437 with CR LF.
void ConvertLine(std::string_view line, std::size_t lineNumber, DosText& out) {
  const std::u32string text = Decoded(line, out.source);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    const std::optional<std::uint8_t> byte = platform::Cp437FromUnicode(c);
    // A control code stays only as itself (a TAB is a TAB), never as a glyph's place.
    if (byte && (!IsControlByte(*byte) || *byte == c) && c != kMalformed) {
      out.cp437 += char(*byte);
      continue;
    }
    const std::string_view fallback = FallbackOf(c);
    out.cp437 += fallback;
    // The column counts characters after decoding and composition, not bytes.
    out.replacements.push_back({lineNumber, i + 1, c, std::string(fallback)});
  }
  out.cp437 += "\r\n";
}

}  // namespace

DosText ToDosText(std::string_view bytes) {
  DosText out;
  out.byteOrderMark = bytes.starts_with(platform::kUtf8ByteOrderMark);
  if (out.byteOrderMark) bytes.remove_prefix(platform::kUtf8ByteOrderMark.size());
  // One malformed sequence anywhere makes the entire text Windows-1252; encodings are not mixed
  // within a file.
  out.source = IsWellFormedUtf8(bytes) ? SourceEncoding::Utf8 : SourceEncoding::Windows1252;
  if (out.source == SourceEncoding::Windows1252) {
    for (char byte : bytes) {
      const auto c = std::uint8_t(byte);
      if (c >= 0x80 && c < 0xA0 && kWindows1252High[c - 0x80] == 0) out.undefinedBytes = true;
    }
  }
  // A line end at the very end of the text starts no further line: "a", LF gives one line, while
  // "a", LF, LF, "b" gives three, the middle one empty. Empty input gives none.
  while (!bytes.empty()) {
    const std::size_t end = bytes.find_first_of("\r\n");
    ConvertLine(bytes.substr(0, end), ++out.lineCount, out);
    if (end == std::string_view::npos) break;
    // CR LF must be taken as one end, or an empty line would follow each line.
    const bool crLf = bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n';
    bytes.remove_prefix(end + (crLf ? 2 : 1));
  }
  return out;
}

const char* EncodingName(SourceEncoding encoding) {
  return encoding == SourceEncoding::Utf8 ? "UTF-8" : "Windows-1252 (Latin-1)";
}

}  // namespace authoring
