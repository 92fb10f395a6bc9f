// The 8.3 rule: host names and requested names reduce to the same DOS forms, and the names that
// no DOS name reaches.

#include "platform/runtime/dos_names.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

struct HostNameCase {
  const char* hostName;                // UTF-8
  std::optional<std::string> dosName;  // CP437
  bool dosValid;
};

void PrintTo(const HostNameCase& c, std::ostream* out) { *out << '"' << c.hostName << '"'; }

class HostNames : public testing::TestWithParam<HostNameCase> {};

TEST_P(HostNames, ReduceTo83) {
  EXPECT_EQ(platform::DosNameOfHostName(GetParam().hostName), GetParam().dosName);
  EXPECT_EQ(platform::IsDosName(GetParam().hostName), GetParam().dosValid);
}

const HostNameCase kHostNames[] = {
    {"MENU.DAT", "MENU.DAT", true},
    {"menu.dat", "MENU.DAT", true},
    {"Titelbild.pcx", "TITELBIL.PCX", false},  // name part cut to 8
    {"bild.pcxx", "BILD.PCX", false},          // extension cut to 3
    {"BILD", "BILD", true},
    {"bild.", "BILD", false},                  // a trailing dot: no extension
    {"mein bild.pcx", "MEINBILD.PCX", false},  // blanks dropped
    {"a.b.c", "A_B.C", false},                 // split at the last dot
    {"Preis€.txt", "PREIS_.TXT", false},       // outside code page 437
    {"a:b*c?.txt", "A_B_C_.TXT", false},       // forbidden in DOS names
    {"x+y=z[1];2,|.txt", "X_Y_Z_1_.TXT", false},
    {"Müller.txt", "M\x9ALLER.TXT", true},                // ü upper-cased to Ü
    {"Mu\xCC\x88ller.txt", "M\x9ALLER.TXT", true},        // u and a combining diaeresis
    {"Mu\xCC\x88\xCC\x81ller.txt", "M_LLER.TXT", false},  // u, diaeresis, acute: one letter
    {"\xE2\x84\xAB.txt", "\x8F.TXT", true},               // the Angstrom sign is Å
    {"\xCE\xB1\xCF\x89.txt", "\xE0_.TXT", false},         // α is in the code page, ω not
    {".hidden", std::nullopt, false},
    {" .x", std::nullopt, false},
    {"   ", std::nullopt, false},
    {"..", std::nullopt, false},
};

INSTANTIATE_TEST_SUITE_P(Table, HostNames, testing::ValuesIn(kHostNames));

struct RequestCase {
  const char* component;  // CP437
  std::optional<std::string> dosName;
};

void PrintTo(const RequestCase& c, std::ostream* out) { *out << '"' << c.component << '"'; }

class RequestedNames : public testing::TestWithParam<RequestCase> {};

TEST_P(RequestedNames, ReduceTo83) {
  EXPECT_EQ(platform::DosNameOfComponent(GetParam().component), GetParam().dosName);
}

const RequestCase kRequests[] = {
    {"TITELBILD.PCX", "TITELBIL.PCX"},
    {"BILD.", "BILD"},
    {"BILD.PCXX", "BILD.PCX"},
    {"bild.pcx", "BILD.PCX"},
    {"m\x81ller.txt", "M\x9ALLER.TXT"},
    {"BILD .PCX", "BILD.PCX"},
    {"A+B.TXT", "A_B.TXT"},
    {"BILD*.PCX", std::nullopt},
    {"BILD?.PCX", std::nullopt},
    {"A:B", std::nullopt},
    {".PCX", std::nullopt},
    {"", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, RequestedNames, testing::ValuesIn(kRequests));

}  // namespace

namespace {

// Every 8.3 form is a name DOS can hold, and asking for it gives it back: the two reductions meet.
TEST(DosNames, EveryReducedHostNameIsAFixedPointOfTheRequestRule) {
  const std::vector<std::string> pieces = {"a", "Z", ".",   " ", "\xC3\xA4",  "\xE2\x82\xAC",
                                           ":", "*", "?",   "+", "u\xCC\x88", "\x01",
                                           "1", "~", "bild"};
  std::mt19937 random(17);
  for (int n = 0; n < 20000; ++n) {
    std::string hostName;
    for (int length = int(random() % 14); length > 0; --length)
      hostName += pieces[random() % pieces.size()];
    const std::optional<std::string> dosName = platform::DosNameOfHostName(hostName);
    if (!dosName) continue;
    const std::size_t dot = dosName->find('.');
    EXPECT_LE(dosName->substr(0, dot).size(), 8u) << hostName;
    if (dot != std::string::npos) {
      EXPECT_LE(dosName->size() - dot - 1, 3u) << hostName;
    }
    EXPECT_EQ(dosName->find_first_of(" *?:+\x01"), std::string::npos) << hostName;
    EXPECT_EQ(platform::DosNameOfComponent(*dosName), dosName) << hostName;
    EXPECT_EQ(platform::DosUpper(*dosName), *dosName) << hostName;
  }
}

}  // namespace
