#pragma once
// The console's transcript: the text written since the last screen clear, as lines, so that the
// program stop can show a terminal user the message that ended the program. A line ends at CR,
// LF, or a CR LF or LF CR pair; BEL is dropped and BS takes back the last character. Only the
// last kMaxLines lines are kept.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::transcript {

inline constexpr std::size_t kMaxLines = 50;
inline constexpr std::size_t kMaxLineBytes = 1024;  // the rest of a longer line is dropped

void Add(std::string_view cp437);
void Clear();
// The transcript as UTF-8, one '\n' after each line (control codes as their CP437 glyphs);
// clears it.
std::string TakeUtf8();

}  // namespace platform::transcript
