// diskmag check on the demo disk spoilt in one way per case: each problem is reported on the line
// of the entry it belongs to, and the status is 1.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "app/check_command.h"
#include "app/demo_disk_source.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void Append(const fs::path& path, const std::string& text) {
  WriteText(path, ReadText(path) + text);
}

void Truncate(const fs::path& path, std::size_t size) {
  WriteText(path, ReadText(path).substr(0, size));
}

struct SpoiltDisk {
  const char* name;
  std::function<void(const fs::path& disk)> spoil;
  const char* report;  // a part of the line that names the problem (UTF-8)
};

const SpoiltDisk kCases[] = {
    {"MissingPicture", [](const fs::path& d) { fs::remove(d / "KUGELN.PCX"); },
     "Zeile 9 (q KUGELN.PCX): Datei KUGELN.PCX fehlt"},
    {"MissingMenuPicture", [](const fs::path& d) { fs::remove(d / "bestmenu.pcx"); },
     "bestmenu.pcx: fehlt"},
    {"MissingMenu", [](const fs::path& d) { fs::remove(d / "menu.dat"); }, "menu.dat: fehlt"},
    {"MissingArticleFile", [](const fs::path& d) { fs::remove(d / "artikel.dat"); },
     "Zeile 2 (a VORWORT): artikel.dat fehlt"},
    {"UnknownArticle",
     [](const fs::path& d) {
       Append(d / "menu.dat", "aNIRGENDS    Ein Artikel, den es nicht gibt\r\n");
     },
     "Zeile 22 (a NIRGENDS): kein Artikel dieses Namens"},
    {"ArticleWithoutEnd",
     [](const fs::path& d) {
       Append(d / "artikel.dat", "OFFEN\r\nEin Text ohne Schluss\r\n");
       Append(d / "menu.dat", "aOFFEN       Offen\r\n");
     },
     "(a OFFEN): der Artikel endet nicht mit *Ende*"},
    {"TitleTooLong",
     [](const fs::path& d) {
       Append(d / "menu.dat", "n            " + std::string(61, 'T') + "\r\n");
     },
     "Zeile 22 (n ): Titel länger als 60 Zeichen"},
    {"FileNameTooLong",
     [](const fs::path& d) { Append(d / "menu.dat", "pVIELZULANGERNAME.PCX Titel\r\n"); },
     "Datei VIELZULANGER.PCX fehlt (ist der Name länger als 12 Zeichen?)"},
    {"UnknownKind", [](const fs::path& d) { Append(d / "menu.dat", "AVORWORT     Gross\r\n"); },
     "unbekannte Art \"A\""},
    {"BareLineFeeds",
     [](const fs::path& d) {
       std::string menu = ReadText(d / "menu.dat");
       std::erase(menu, '\r');
       WriteText(d / "menu.dat", menu);
     },
     "menu.dat: Zeilenenden ohne CR"},
    {"CatalogueFillsTheHeap",
     [](const fs::path& d) {
       std::string menu;
       for (int i = 0; i < 3000; ++i) menu += "n\r\n";
       WriteText(d / "menu.dat", menu);
     },
     "menu.dat: das Programm hält hier mit Laufzeitfehler 203 an: der Speicher reicht nicht"},
    {"BareLineFeedInAGraphicsText",
     [](const fs::path& d) { Append(d / "CHRONIK.TXT", "eine Zeile\nund noch eine\r\n"); },
     "(g CHRONIK.TXT): Zeilenenden ohne CR"},
    {"BareLineFeedInTheArticles", [](const fs::path& d) { Append(d / "artikel.dat", "x\nx\r\n"); },
     "artikel.dat: Zeilenenden ohne CR"},
    {"ArticleNamedOnlyAfterTheEndOfAnother",
     [](const fs::path& d) {
       Append(d / "artikel.dat", "SPAET\r\n*Ende*\r\nSPAET2\r\n");
       Append(d / "menu.dat", "aSPAET2      Spät\r\n");
     },
     "(a SPAET2): der Artikel endet nicht mit *Ende*"},
    {"PcxFormatTheViewerRefuses",
     [](const fs::path& d) {
       std::string pcx = ReadText(d / "KUGELN.PCX");
       pcx[65] = 3;  // 8 bits in three planes: true colour
       WriteText(d / "KUGELN.PCX", pcx);
     },
     "PCX mit 8 Bit pro Pixel und 3 Ebenen"},
    {"ShortFullScreenPicture", [](const fs::path& d) { Truncate(d / "FRAKTAL.PCX", 100); },
     "(p FRAKTAL.PCX): kürzer als ein PCX-Kopf"},
    {"FullScreenPaletteMissing",
     [](const fs::path& d) { Truncate(d / "PLASMA.PCX", ReadText(d / "PLASMA.PCX").size() - 769); },
     "(p PLASMA.PCX): 256-Farben-Bild ohne Palette"},
    {"IlbmTooLarge", [](const fs::path& d) { Append(d / "ABEND.LBM", std::string(60000, '\0')); },
     "der ILBM-Betrachter hält höchstens 65490 Bytes"},
    {"IlbmWithoutBody",
     [](const fs::path& d) {
       std::string ilbm = ReadText(d / "ABEND.LBM");
       ilbm.replace(ilbm.find("BODY"), 4, "DATA");
       WriteText(d / "ABEND.LBM", ilbm);
     },
     "(l ABEND.LBM): kein BODY an gerader Stelle"},
    {"IlbmCut", [](const fs::path& d) { Truncate(d / "ABEND.LBM", 3000); },
     "(l ABEND.LBM): die Bilddaten (BODY) enden vor der 200. Zeile"},
    {"MissingModule", [](const fs::path& d) { fs::remove(d / "mod2.mod"); },
     "mod2.mod (Musikknopf 2): fehlt"},
    {"TruncatedModule", [](const fs::path& d) { Truncate(d / "mod1.mod", 5000); },
     "mod1.mod (Musikknopf 1): kürzer als seine Muster und Samples"},
    {"EightChannelModule",
     [](const fs::path& d) {
       std::string mod = ReadText(d / "mod1.mod");
       mod.replace(1080, 4, "8CHN");
       WriteText(d / "mod1.mod", mod);
     },
     "kein Modul mit vier Kanälen (Kennung \"8CHN\")"},
    {"EntryNamesAFileAnotherHides",
     [](const fs::path& d) {
       fs::copy_file(d / "KUGELN.PCX", d / "kugeln.pcxx");
       Append(d / "menu.dat", "qkugeln.pcxx Kugeln, die andere Datei\r\n");
     },
     "(q kugeln.pcxx): DOS öffnet unter diesem Namen KUGELN.PCX, nicht kugeln.pcxx"},
};

class CheckSpoiltDisk : public testing::TestWithParam<SpoiltDisk> {};

TEST_P(CheckSpoiltDisk, ReportsTheProblemAndEndsWithStatus1) {
  const fs::path disk =
      fs::temp_directory_path() /
      ("diskmag-check-test-" + std::to_string(::getpid()) + "-" + GetParam().name);
  fs::remove_all(disk);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(app::WriteBuiltInDemoDisk(disk));
  GetParam().spoil(disk);
  const int status = app::RunCheckCommand(disk);
  const std::string output = testing::internal::GetCapturedStdout();
  fs::remove_all(disk);
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find(GetParam().report), std::string::npos) << output;
  EXPECT_EQ(output.find("keine Probleme"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(OneFault, CheckSpoiltDisk, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A stop in one check is that file's problem: the checks after it still run.
TEST(CheckCommand, GoesOnAfterAStopInTheCatalogue) {
  const support::TempFolder folder("check-stop");
  const fs::path disk = folder.path() / "disk";
  testing::internal::CaptureStdout();
  ASSERT_TRUE(app::WriteBuiltInDemoDisk(disk));
  std::string menu;
  for (int i = 0; i < 3000; ++i) menu += "aX\r\n";
  WriteText(disk / "menu.dat", menu);
  fs::remove(disk / "mod2.mod");
  Truncate(disk / "bestmenu.pcx", 10);
  const int status = app::RunCheckCommand(disk);
  const std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 1);
  for (const char* report :
       {"menu.dat: das Programm hält hier mit Laufzeitfehler 203",
        "bestmenu.pcx: kürzer als ein PCX-Kopf", "mod2.mod (Musikknopf 2): fehlt"})
    EXPECT_NE(output.find(report), std::string::npos) << report << "\n" << output;
}

TEST(CheckCommand, NotesHostNamesDosDoesNotSeeAsWrittenWithoutCountingThem) {
  const fs::path disk =
      fs::temp_directory_path() / ("diskmag-check-test-" + std::to_string(::getpid()) + "-notes");
  fs::remove_all(disk);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(app::WriteBuiltInDemoDisk(disk));
  WriteText(disk / "Preis €.txt", "");
  WriteText(disk / ".versteckt", "");
  WriteText(disk / "kugeln.pcxx", "");  // hidden by KUGELN.PCX, but no entry names it
  const int status = app::RunCheckCommand(disk);
  const std::string output = testing::internal::GetCapturedStdout();
  fs::remove_all(disk);
  EXPECT_EQ(status, 0) << output;
  for (const char* note : {"Hinweis: Preis €.txt: kein DOS-Name: DOS öffnet sie als PREIS_.TXT",
                           "Hinweis: .versteckt: kein DOS-Name erreicht diese Datei",
                           "Hinweis: kugeln.pcxx: DOS öffnet unter KUGELN.PCX eine andere Datei"})
    EXPECT_NE(output.find(note), std::string::npos) << output;
  EXPECT_NE(output.find("keine Probleme gefunden"), std::string::npos) << output;
}

TEST(CheckCommand, RefusesAPathThatIsNoFolder) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(app::RunCheckCommand("/nonexistent/diskmag/folder"), 2);  // not "problems found"
  EXPECT_NE(testing::internal::GetCapturedStderr().find("gibt es nicht"), std::string::npos);
}

}  // namespace
