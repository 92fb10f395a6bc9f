#include "app/convert_text_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/new_file.h"
#include "authoring/text_conversion.h"
#include "host/common/exit_status.h"
#include "platform/runtime/cp437.h"

namespace app {
namespace {

constexpr std::uintmax_t kLargestInputBytes = 64u << 20;  // far beyond any disk's text

int Fail(const std::string& message) {
  std::fprintf(stderr, "diskmag convert-text: %s\n", message.c_str());
  return Code(host::ExitStatus::CommandFailed);
}

std::string AsUtf8(char32_t c) {
  std::string text;
  platform::AppendUtf8(text, c);
  return text;
}

std::string CodePointText(char32_t c) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", unsigned(c));
  return hex;
}

}  // namespace

int RunConvertTextCommand(const std::filesystem::path& input, const std::filesystem::path& output,
                          bool force) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(input, error))
    return Fail(input.string() + " is not a file");
  if (std::filesystem::file_size(input, error) > kLargestInputBytes)
    return Fail(input.string() + " is larger than 64 MB; no text of a disk is");
  std::ifstream file(input, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  if (!file) return Fail("cannot read " + input.string());
  const authoring::DosText text = authoring::ToDosText(bytes.str());
  if (text.undefinedBytes) {
    return Fail(input.string() +
                " holds bytes that Windows-1252 leaves undefined (such as 81h, which is ü in code "
                "page 437): it seems to be code page 437 already; nothing converted");
  }
  for (const authoring::Replacement& r : text.replacements) {
    std::printf("%s:%zu:%zu: %s %s has no code page 437 form; written as \"%s\"\n",
                input.string().c_str(), r.line, r.column, CodePointText(r.character).c_str(),
                AsUtf8(r.character).c_str(), r.fallback.c_str());
  }
  const std::span<const std::uint8_t> out(reinterpret_cast<const std::uint8_t*>(text.cp437.data()),
                                          text.cp437.size());
  if (const int failure = WriteOutputFile(output, out, force); failure != 0) {
    return Fail(failure == EEXIST
                    ? output.string() + " is in the way; --force replaces it"
                    : "cannot write " + output.string() + ": " + std::strerror(failure));
  }
  const std::size_t replaced = text.replacements.size();
  std::printf("%s: %zu lines from %s%s in code page 437 with CR LF, %zu %s replaced\n",
              output.string().c_str(), text.lineCount, authoring::EncodingName(text.source),
              text.byteOrderMark ? " (byte-order mark dropped)" : "", replaced,
              replaced == 1 ? "character" : "characters");
  return Code(host::ExitStatus::Success);
}

}  // namespace app
