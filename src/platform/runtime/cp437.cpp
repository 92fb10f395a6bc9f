// Code page 437 ↔ UTF-8 through one table of the 256 code points (the graphic glyph reading of
// the control codes included), and its inverse built on first use; text from the host is
// composed (unicode_nfc.h) before it is looked up.

#include "platform/runtime/cp437.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "platform/runtime/unicode_nfc.h"

namespace platform {
namespace {

// Byte c shows the glyph of kGlyphs[c]; 00h is a blank cell and reads as U+0000 here.
constexpr std::array<char32_t, 256> kGlyphs = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00h
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08h
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10h
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18h
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20h
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28h
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30h
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38h
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40h
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48h
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50h
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58h
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60h
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68h
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70h
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78h
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8h
};

const std::unordered_map<char32_t, std::uint8_t>& CodePointToByte() {
  static const auto table = [] {
    std::unordered_map<char32_t, std::uint8_t> map;
    for (int c = 0; c < 256; ++c) map.emplace(kGlyphs[c], std::uint8_t(c));
    for (int c = 0; c < 0x20; ++c) map.emplace(char32_t(c), std::uint8_t(c));  // controls as such
    map.emplace(char32_t(0x7F), std::uint8_t(0x7F));
    map.emplace(0x03B2, 0xE1);  // Greek beta, often written for the sharp s's glyph
    return map;
  }();
  return table;
}

}  // namespace

std::string Cp437(std::string_view utf8) {
  if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return std::uint8_t(c) < 0x80; }))
    return std::string(utf8);  // ASCII is the same in both, and composes with nothing
  std::u32string text;
  for (std::size_t at = 0; at < utf8.size();) text += DecodeUtf8(utf8, at);
  std::string out;
  for (char32_t c : CanonicalComposition(text)) out += char(Cp437FromUnicode(c).value_or('?'));
  return out;
}

std::string Utf8FromCp437(std::string_view cp437, bool glyphControls) {
  std::string out;
  out.reserve(cp437.size());
  for (char byte : cp437) {
    std::uint8_t c = std::uint8_t(byte);
    bool control = c < 0x20 || c == 0x7F;
    if (control && !glyphControls) {
      out += byte;
    } else {
      AppendUtf8(out, c == 0 ? U' ' : kGlyphs[c]);
    }
  }
  return out;
}

char32_t Cp437ToUnicode(std::uint8_t c) { return kGlyphs[c]; }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
}

std::optional<std::uint8_t> Cp437FromUnicode(char32_t c) {
  const auto& toByte = CodePointToByte();
  const auto found = toByte.find(c);
  if (found == toByte.end()) return std::nullopt;
  return found->second;
}

char32_t DecodeUtf8(std::string_view text, std::size_t& at) {
  std::uint8_t lead = std::uint8_t(text[at]);
  if (lead < 0x80) {
    ++at;
    return lead;
  }
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  bool valid = lead >= 0xC2 && lead < 0xF5 && at + extra < text.size();
  char32_t value = lead & (0x3F >> extra);
  for (int i = 1; valid && i <= extra; ++i) {
    std::uint8_t next = std::uint8_t(text[at + i]);
    valid = (next & 0xC0) == 0x80;
    value = (value << 6) | (next & 0x3F);
  }
  constexpr char32_t kShortest[] = {0, 0x80, 0x800, 0x10000};  // no overlong forms
  valid = valid && value >= kShortest[extra] && value <= 0x10FFFF &&
          !(value >= 0xD800 && value <= 0xDFFF);
  at += valid ? extra + 1 : 1;
  return valid ? value : 0xFFFD;
}

std::string Utf8OrLatin1(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t start = at;
    char32_t c = DecodeUtf8(text, at);
    if (c == 0xFFFD && at == start + 1) {  // not UTF-8: a Latin-1 letter, or a C1 control
      const auto byte = std::uint8_t(text[start]);
      c = byte >= 0xA0 ? char32_t(byte) : char32_t(0xFFFD);
    }
    AppendUtf8(out, c);
  }
  return out;
}

}  // namespace platform
