#include "platform/runtime/console_transcript.h"

#include <deque>

#include "platform/runtime/cp437.h"

namespace platform::transcript {
namespace {

struct TranscriptState {
  std::deque<std::string> lines;
  std::string current;
  char pendingBreak = 0;  // CR or LF just ended a line; the other one directly after it pairs up
};

TranscriptState transcript;

void EndLine() {
  transcript.lines.push_back(std::move(transcript.current));
  transcript.current.clear();
  if (transcript.lines.size() > kMaxLines) transcript.lines.pop_front();
}

void AddByte(char c) {
  if (c == '\r' || c == '\n') {
    const bool pairsUp = transcript.pendingBreak != 0 && transcript.pendingBreak != c;
    transcript.pendingBreak = pairsUp ? 0 : c;
    if (!pairsUp) EndLine();
    return;
  }
  transcript.pendingBreak = 0;
  if (c == '\a') return;
  if (c == '\b') {
    if (!transcript.current.empty()) transcript.current.pop_back();
    return;
  }
  if (transcript.current.size() < kMaxLineBytes) transcript.current.push_back(c);
}

}  // namespace

void Add(std::string_view cp437) {
  for (char c : cp437) AddByte(c);
}

void Clear() { transcript = TranscriptState{}; }

std::string TakeUtf8() {
  if (!transcript.current.empty()) EndLine();
  std::string text;
  for (const std::string& line : transcript.lines) {
    text += Utf8FromCp437(line, /*glyphControls=*/true);
    text += '\n';
  }
  Clear();
  return text;
}

}  // namespace platform::transcript
