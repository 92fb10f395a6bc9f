// Code page 437 conversions: the whole table both ways, German letters, and what has no form.

#include "platform/runtime/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using platform::Cp437;
using platform::Cp437ToUnicode;
using platform::Utf8FromCp437;

TEST(Cp437, EveryByteHasItsOwnCodePoint) {
  std::set<char32_t> seen;
  for (int c = 0; c < 256; ++c) seen.insert(Cp437ToUnicode(std::uint8_t(c)));
  EXPECT_EQ(seen.size(), 256u);
}

TEST(Cp437, EveryGlyphReadsBackAsItsByte) {
  for (int c = 1; c < 256; ++c) {
    std::string byte(1, char(c));
    EXPECT_EQ(Cp437(Utf8FromCp437(byte, true)), byte) << "byte " << c;
  }
  EXPECT_EQ(Utf8FromCp437(std::string(1, '\0'), true), " ");  // 00h shows as a blank cell
}

TEST(Cp437, ControlCodesStayUnchangedUnlessGlyphsAreAsked) {
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls += char(c);
  controls += char(0x7F);
  EXPECT_EQ(Utf8FromCp437(controls), controls);
  EXPECT_EQ(Cp437(controls), controls);
  EXPECT_EQ(Utf8FromCp437("\x01\x15\x1A\x7F", true), "☺§→⌂");
  EXPECT_EQ(Cp437("Zeile\r\n"), "Zeile\r\n");
}

struct Letter {
  const char* utf8;
  std::uint8_t byte;
};

class Cp437Letters : public testing::TestWithParam<Letter> {};

TEST_P(Cp437Letters, ConvertBothWays) {
  const Letter& letter = GetParam();
  EXPECT_EQ(Cp437(letter.utf8), std::string(1, char(letter.byte)));
  EXPECT_EQ(Utf8FromCp437(std::string(1, char(letter.byte))), letter.utf8);
}

INSTANTIATE_TEST_SUITE_P(German, Cp437Letters,
                         testing::Values(Letter{"ä", 0x84}, Letter{"ö", 0x94}, Letter{"ü", 0x81},
                                         Letter{"Ä", 0x8E}, Letter{"Ö", 0x99}, Letter{"Ü", 0x9A},
                                         Letter{"ß", 0xE1}, Letter{"é", 0x82}));
INSTANTIATE_TEST_SUITE_P(Graphics, Cp437Letters,
                         testing::Values(Letter{"░", 0xB0}, Letter{"█", 0xDB}, Letter{"═", 0xCD},
                                         Letter{"▀", 0xDF}, Letter{"■", 0xFE},
                                         Letter{"\u00A0", 0xFF}));

struct Conversion {
  const char* utf8;
  const char* cp437;
};

class Cp437FromUtf8 : public testing::TestWithParam<Conversion> {};

TEST_P(Cp437FromUtf8, Converts) { EXPECT_EQ(Cp437(GetParam().utf8), GetParam().cp437); }

INSTANTIATE_TEST_SUITE_P(
    Cases, Cp437FromUtf8,
    testing::Values(Conversion{"Grüße",
                               "Gr\x81\xE1"
                               "e"},
                    Conversion{"Mu\u0308ller", "M\x81ller"},  // decomposed umlaut
                    Conversion{"A\u0308rger", "\x8Erger"},
                    Conversion{"\u0308x", "?x"},               // a mark with nothing before it
                    Conversion{"€ 日", "? ?"},                 // no form in the code page
                    Conversion{"β", "\xE1"},                   // beta for the sharp s's glyph
                    Conversion{"a\xC3", "a?"},                 // cut sequence
                    Conversion{"\xC3(", "?("},                 // bad continuation
                    Conversion{"\xC0\xAF", "??"},              // overlong
                    Conversion{"\xED\xA0\x80", "???"},         // surrogate
                    Conversion{"\xF4\x90\x80\x80", "????"}));  // beyond U+10FFFF

}  // namespace

namespace {

struct HostName {
  const char* name;
  const char* bytes;
  const char* utf8;
};

void PrintTo(const HostName& c, std::ostream* os) { *os << c.name; }

class Utf8OrLatin1Test : public testing::TestWithParam<HostName> {};

TEST_P(Utf8OrLatin1Test, MakesWellFormedUtf8) {
  EXPECT_EQ(platform::Utf8OrLatin1(GetParam().bytes), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8OrLatin1Test,
    testing::Values(HostName{"Utf8Kept", "diskmag — Märzheft", "diskmag — Märzheft"},
                    HostName{"Latin1Letters",
                             "M\xE4rz \xDC"
                             "ber \xDF",
                             "März Über ß"},
                    HostName{"Latin1BesideUtf8", "diskmag — M\xE4rz", "diskmag — März"},
                    HostName{"LeadByteAtTheEnd", "Heft \xC4", "Heft Ä"},
                    HostName{"C1ControlReplaced", "a\x85z", "a\uFFFDz"},
                    HostName{"ReplacementCharKept", "a\uFFFDz", "a\uFFFDz"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
