#pragma once
// Text made into what the program reads: code page 437 with CR LF line ends. The source is UTF-8
// (a byte-order mark is dropped) when it is well-formed UTF-8 throughout, and Windows-1252 (which
// holds Latin-1) otherwise. Lines may end in LF, CR LF or CR.
//
// A character that code page 437 lacks is replaced by a fallback, never dropped: typographic
// quotes, dashes and the ellipsis by their ASCII forms, the euro sign by "EUR", and anything else
// by "?". The same goes for a character whose CP437 place is a control code (♪ is 0Dh, → is 1Ah,
// • is 07h): written as such it would end a line or the file, or be blanked by the lister.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace authoring {

enum class SourceEncoding { Utf8, Windows1252 };

struct Replacement {
  std::size_t line = 0, column = 0;  // counted from 1, in characters of the source line
  char32_t character = 0;
  std::string fallback;  // ASCII
};

struct DosText {
  std::string cp437;  // the converted text, every line ended by CR LF
  SourceEncoding source = SourceEncoding::Utf8;
  bool byteOrderMark = false;
  // Windows-1252 source holding a byte it leaves undefined (81h, 8Dh, 8Fh, 90h, 9Dh): such text
  // is more likely code page 437 already (81h is ü there).
  bool undefinedBytes = false;
  std::size_t lineCount = 0;
  std::vector<Replacement> replacements;
};

DosText ToDosText(std::string_view bytes);

// "UTF-8" or "Windows-1252 (Latin-1)".
const char* EncodingName(SourceEncoding encoding);

}  // namespace authoring
