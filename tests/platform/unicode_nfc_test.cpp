// NFC of the cases that exercise each of its steps, against the Unicode Character Database's
// own results: composition, marks reordered by class, blocked marks, singletons, exclusions,
// Hangul syllables.

#include "platform/runtime/unicode_nfc.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct NfcCase {
  const char* name;
  std::u32string text;
  std::u32string composed;
};

void PrintTo(const NfcCase& c, std::ostream* out) { *out << c.name; }

class Nfc : public testing::TestWithParam<NfcCase> {};

TEST_P(Nfc, Composes) {
  EXPECT_EQ(platform::CanonicalComposition(GetParam().text), GetParam().composed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Nfc,
    testing::Values(NfcCase{"BaseAndMark", U"u\u0308", U"\u00FC"},
                    NfcCase{"TwoMarksIntoOne", U"u\u0308\u0301", U"\u01D8"},
                    NfcCase{"PrecomposedAndMark", U"\u00FC\u0301", U"\u01D8"},
                    NfcCase{"SecondMarkWithoutAForm", U"a\u0301\u0308", U"\u00E1\u0308"},
                    NfcCase{"MarksInClassOrder", U"a\u0323\u0302", U"\u1EAD"},
                    NfcCase{"MarksReordered", U"a\u0302\u0323", U"\u1EAD"},
                    NfcCase{"SameClassBlocks", U"a\u0308\u0308", U"\u00E4\u0308"},
                    NfcCase{"LeadingMarkStays", U"\u0308a", U"\u0308a"},
                    NfcCase{"AngstromSign", U"\u212B", U"\u00C5"},
                    NfcCase{"OhmSign", U"\u2126", U"\u03A9"},
                    NfcCase{"MarkSingleton", U"\u0344", U"\u0308\u0301"},
                    NfcCase{"CompositionExclusion", U"\u0958", U"\u0915\u093C"},
                    NfcCase{"MacronLetterOutsideCp437", U"e\u0304", U"\u0113"},
                    NfcCase{"HangulFromJamo", U"\u1100\u1161\u11A8", U"\uAC01"},
                    NfcCase{"HangulSyllableAndTrail", U"\uAC00\u11A8", U"\uAC01"},
                    NfcCase{"PlainText", U"MENU.DAT", U"MENU.DAT"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
