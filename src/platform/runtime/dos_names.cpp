// The 8.3 reduction of host names and requested names, in one place for both.

#include "platform/runtime/dos_names.h"

#include <cstdint>
#include <utility>

#include "platform/runtime/cp437.h"

namespace platform {
namespace {

// Upper case of code page 437 as DOS applies it to file names: a–z, and the accented small
// letters that have a capital in the code page (ü é ä å ç æ ö ñ).
constexpr std::pair<std::uint8_t, std::uint8_t> kAccentedCapitals[] = {
    {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F},
    {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5},
};

char DosUpper(char c) {
  if (c >= 'a' && c <= 'z') return char(c - 'a' + 'A');
  for (auto [small, capital] : kAccentedCapitals)
    if (std::uint8_t(c) == small) return char(capital);
  return c;
}

constexpr std::size_t kNameChars = 8, kExtensionChars = 3;

bool ForbiddenInName(char c) {
  constexpr std::string_view kForbidden = "\"*+,./:;<=>?[\\]|";
  return std::uint8_t(c) < 0x20 || c == 0x7F || kForbidden.find(c) != std::string_view::npos;
}

// One part of the name (before or after the last dot), cleaned, upper-cased and cut.
std::string NamePart(std::string_view part, std::size_t maxChars) {
  std::string out;
  for (char c : part.substr(0, maxChars)) out += ForbiddenInName(c) ? '_' : DosUpper(c);
  return out;
}

std::optional<std::string> Reduce(std::string_view cp437) {
  std::string text;
  for (char c : cp437)
    if (c != ' ') text += c;
  if (text.empty() || text.front() == '.') return std::nullopt;
  const std::size_t dot = text.rfind('.');
  std::string name = NamePart(std::string_view(text).substr(0, dot), kNameChars);
  if (dot == std::string::npos) return name;
  std::string extension = NamePart(std::string_view(text).substr(dot + 1), kExtensionChars);
  return extension.empty() ? name : name + '.' + extension;
}

}  // namespace

std::string DosUpper(std::string_view cp437) {
  std::string upper(cp437);
  for (char& c : upper) c = DosUpper(c);
  return upper;
}

std::optional<std::string> DosNameOfHostName(std::string_view hostUtf8) {
  return Reduce(Cp437(hostUtf8));  // letters without a CP437 form arrive as '?', which becomes '_'
}

bool IsDosName(std::string_view hostUtf8) {
  const std::string cp437 = Cp437(hostUtf8);
  const std::optional<std::string> reduced = Reduce(cp437);
  return reduced && *reduced == DosUpper(cp437);
}

std::optional<std::string> DosNameOfComponent(std::string_view cp437) {
  if (cp437.find_first_of("*?:") != std::string_view::npos) return std::nullopt;
  return Reduce(cp437);
}

}  // namespace platform
