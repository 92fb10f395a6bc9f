#include "host/headless/script_keys.h"

#include <array>
#include <cctype>

#include "platform/pc/keyboard.h"

namespace host {
namespace {

struct KeyName {
  std::string_view name;
  ScriptKey key;
};

using namespace platform;

constexpr std::array<KeyName, 25> kNamedKeys{{
    {"Up", {0, scan::Up}},      {"Down", {0, scan::Down}},
    {"Left", {0, scan::Left}},  {"Right", {0, scan::Right}},
    {"PgUp", {0, scan::PgUp}},  {"PgDn", {0, scan::PgDn}},
    {"Home", {0, scan::Home}},  {"End", {0, scan::End}},
    {"Esc", {0x1B, scan::Esc}}, {"Enter", {0x0D, scan::Enter}},
    {"Tab", {0x09, scan::Tab}}, {"Backspace", {0x08, scan::Backspace}},
    {"Space", {' ', 0x39}},     {"F1", {0, scan::F1}},
    {"F2", {0, scan::F1 + 1}},  {"F3", {0, scan::F1 + 2}},
    {"F4", {0, scan::F1 + 3}},  {"F5", {0, scan::F1 + 4}},
    {"F6", {0, scan::F1 + 5}},  {"F7", {0, scan::F1 + 6}},
    {"F8", {0, scan::F1 + 7}},  {"F9", {0, scan::F1 + 8}},
    {"F10", {0, scan::F10}},    {"F11", {0, scan::F11}},
    {"F12", {0, scan::F12}},
}};

// Scan codes of the letter keys A … Z on the German layout (Y and Z change places).
constexpr std::array<std::uint8_t, 26> kLetterScanCodes{
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x2C, 0x15};

// The German keys of their own, in CP437: ä Ä ö Ö ü Ü ß.
struct GermanKey {
  std::uint8_t character, scanCode;
};
constexpr std::array<GermanKey, 7> kGermanKeys{{{0x84, 0x28},
                                                {0x8E, 0x28},
                                                {0x94, 0x27},
                                                {0x99, 0x27},
                                                {0x81, 0x1A},
                                                {0x9A, 0x1A},
                                                {0xE1, 0x0C}}};

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::uint8_t ScanCodeOf(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return kLetterScanCodes[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetterScanCodes[c - 'A'];
  if (c >= '1' && c <= '9') return std::uint8_t(0x02 + (c - '1'));
  if (c == '0') return 0x0B;
  if (c == ' ') return 0x39;
  for (const GermanKey& key : kGermanKeys) {
    if (key.character == c) return key.scanCode;
  }
  return 0;
}

}  // namespace

std::optional<ScriptKey> NamedKey(std::string_view name) {
  for (const KeyName& entry : kNamedKeys) {
    if (SameLetters(entry.name, name)) return entry.key;
  }
  return std::nullopt;
}

ScriptKey TypedKey(std::uint8_t cp437) { return {cp437, ScanCodeOf(cp437)}; }

}  // namespace host
