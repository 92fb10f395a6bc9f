// diskmag convert-text: UTF-8 and Windows-1252 texts made into code page 437 with CR LF, each
// character code page 437 lacks reported where it stands and replaced by its stated fallback.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/convert_text_command.h"
#include "authoring/text_conversion.h"
#include "support/diskmag_process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using support::ReadText;
using support::WriteText;

struct Conversion {
  const char* name;
  std::string source;
  std::string cp437;
  authoring::SourceEncoding encoding = authoring::SourceEncoding::Utf8;
};

const Conversion kConversions[] = {
    {"Umlauts", "Grüße aus Köln\n",
     "Gr\x81\xE1"
     "e aus K\x94ln\r\n"},
    {"BoxCharacters", "┌─┐\n│ │\n", "\xDA\xC4\xBF\r\n\xB3 \xB3\r\n"},
    {"ByteOrderMarkDropped", "\xEF\xBB\xBFVORWORT\n", "VORWORT\r\n"},
    {"DecomposedLetters", "A\xCC\x88rger\n", "\x8Erger\r\n"},  // A + combining diaeresis
    {"EveryLineEnd", "a\nb\r\nc\rd", "a\r\nb\r\nc\r\nd\r\n"},
    {"TabsStay", "\tEinzug\n", "\tEinzug\r\n"},
    {"Windows1252",
     "Gr\xF6\xDF"
     "e \x84Zitat\x93 \x80\r\n",
     "Gr\x94\xE1"
     "e \"Zitat\" EUR\r\n",
     authoring::SourceEncoding::Windows1252},
    {"Fallbacks", "„Zitat“ – 5 € … ‘x’\n", "\"Zitat\" - 5 EUR ... 'x'\r\n"},
    // ♪ has CP437 place 0Dh, a line end; → has 1Ah, the end of the file
    {"GlyphsAtControlPlaces", "♪ →\n", "? ->\r\n"},
};

class ConvertText : public testing::TestWithParam<Conversion> {};

TEST_P(ConvertText, WritesCodePage437WithCrLf) {
  const authoring::DosText text = authoring::ToDosText(GetParam().source);
  EXPECT_EQ(text.cp437, GetParam().cp437);
  EXPECT_EQ(text.source, GetParam().encoding);
}

INSTANTIATE_TEST_SUITE_P(Texts, ConvertText, testing::ValuesIn(kConversions),
                         [](const auto& info) { return std::string(info.param.name); });

class ConvertTextCommand : public testing::Test {
 protected:
  struct Result {
    int status;
    std::string out, err;
  };
  Result Run(const fs::path& in, const fs::path& out, bool force) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status = app::RunConvertTextCommand(in, out, force);
    const std::string output = testing::internal::GetCapturedStdout();
    return {status, output, testing::internal::GetCapturedStderr()};
  }
  fs::path Path(const char* name) const { return folder_.path() / name; }

  support::TempFolder folder_{"convert-text"};
};

TEST_F(ConvertTextCommand, ReportsEachMissingCharacterWithLineColumnAndFallback) {
  WriteText(Path("in.txt"), "Erste Zeile\nPreis: 5 €, „gut“\n");
  const Result result = Run(Path("in.txt"), Path("out.txt"), false);
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string in = Path("in.txt").string();
  for (const std::string& report :
       {in + ":2:10: U+20AC € has no code page 437 form; written as \"EUR\"",
        in + ":2:13: U+201E „ has no code page 437 form; written as \"\"\"",
        in + ":2:17: U+201C “ has no code page 437 form; written as \"\"\""})
    EXPECT_NE(result.out.find(report), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("2 lines from UTF-8"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("3 characters replaced"), std::string::npos) << result.out;
  EXPECT_EQ(ReadText(Path("out.txt")), "Erste Zeile\r\nPreis: 5 EUR, \"gut\"\r\n");
}

TEST_F(ConvertTextCommand, KeepsAnOutputInTheWayUnlessForcedAndMayReplaceItsInput) {
  WriteText(Path("menu.dat"), "aVORWORT     Grüße\n");
  WriteText(Path("old.dat"), "old");
  const Result refused = Run(Path("menu.dat"), Path("old.dat"), false);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("is in the way; --force replaces it"), std::string::npos);
  EXPECT_EQ(ReadText(Path("old.dat")), "old");
  EXPECT_EQ(Run(Path("menu.dat"), Path("menu.dat"), true).status, 0);
  EXPECT_EQ(ReadText(Path("menu.dat")),
            "aVORWORT     Gr\x81\xE1"
            "e\r\n");
}

TEST_F(ConvertTextCommand, RefusesTextThatIsCodePage437Already) {
  WriteText(Path("menu.dat"),
            "aVORWORT     Gr\x81\xE1"
            "e\r\n");
  const Result result = Run(Path("menu.dat"), Path("out.dat"), false);
  EXPECT_EQ(result.status, 1);
  EXPECT_NE(result.err.find("code page 437 already"), std::string::npos) << result.err;
  EXPECT_FALSE(fs::exists(Path("out.dat")));
}

}  // namespace
