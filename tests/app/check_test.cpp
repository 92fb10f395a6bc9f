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
     "line 9 (q KUGELN.PCX): file KUGELN.PCX is missing"},
    {"MissingMenuPicture", [](const fs::path& d) { fs::remove(d / "bestmenu.pcx"); },
     "bestmenu.pcx: missing"},
    {"MissingMenu", [](const fs::path& d) { fs::remove(d / "menu.dat"); }, "menu.dat: missing"},
    {"MissingArticleFile", [](const fs::path& d) { fs::remove(d / "artikel.dat"); },
     "line 2 (a VORWORT): artikel.dat is missing"},
    {"UnknownArticle",
     [](const fs::path& d) {
       Append(d / "menu.dat", "aNIRGENDS    Ein Artikel, den es nicht gibt\r\n");
     },
     "line 22 (a NIRGENDS): no article of this name"},
    {"ArticleWithoutEnd",
     [](const fs::path& d) {
       Append(d / "artikel.dat", "OFFEN\r\nEin Text ohne Schluss\r\n");
       Append(d / "menu.dat", "aOFFEN       Offen\r\n");
     },
     "(a OFFEN): the article does not end with *Ende*"},
    {"TitleTooLong",
     [](const fs::path& d) {
       Append(d / "menu.dat", "n            " + std::string(61, 'T') + "\r\n");
     },
     "line 22 (n ): title longer than 60 characters"},
    {"FileNameTooLong",
     [](const fs::path& d) { Append(d / "menu.dat", "pVIELZULANGERNAME.PCX Titel\r\n"); },
     "file VIELZULANGER.PCX is missing (is the name longer than 12 characters?)"},
    {"PictureIsAFolder",
     [](const fs::path& d) {
       fs::remove(d / "KUGELN.PCX");
       fs::create_directory(d / "KUGELN.PCX");
     },
     "file KUGELN.PCX cannot be read: a folder, a device or a pipe (run-time error 5)"},
    {"UnknownKind", [](const fs::path& d) { Append(d / "menu.dat", "AVORWORT     Gross\r\n"); },
     "unknown kind \"A\""},
    {"BareLineFeeds",
     [](const fs::path& d) {
       std::string menu = ReadText(d / "menu.dat");
       std::erase(menu, '\r');
       WriteText(d / "menu.dat", menu);
     },
     "menu.dat: line ends without CR"},
    {"CatalogueFillsTheHeap",
     [](const fs::path& d) {
       std::string menu;
       for (int i = 0; i < 3000; ++i) menu += "n\r\n";
       WriteText(d / "menu.dat", menu);
     },
     "menu.dat: the program stops here with run-time error 203: the memory is not enough"},
    {"BareLineFeedInAGraphicsText",
     [](const fs::path& d) { Append(d / "CHRONIK.TXT", "eine Zeile\nund noch eine\r\n"); },
     "(g CHRONIK.TXT): line ends without CR"},
    {"BareLineFeedInTheArticles", [](const fs::path& d) { Append(d / "artikel.dat", "x\nx\r\n"); },
     "artikel.dat: line ends without CR"},
    {"ArticleNamedOnlyAfterTheEndOfAnother",
     [](const fs::path& d) {
       Append(d / "artikel.dat", "SPAET\r\n*Ende*\r\nSPAET2\r\n");
       Append(d / "menu.dat", "aSPAET2      Spät\r\n");
     },
     "(a SPAET2): the article does not end with *Ende*"},
    {"PcxFormatTheViewerRefuses",
     [](const fs::path& d) {
       std::string pcx = ReadText(d / "KUGELN.PCX");
       pcx[65] = 3;  // 8 bits in three planes: true colour
       WriteText(d / "KUGELN.PCX", pcx);
     },
     "PCX of 8 bits a pixel and 3 planes"},
    {"ShortFullScreenPicture", [](const fs::path& d) { Truncate(d / "FRAKTAL.PCX", 100); },
     "(p FRAKTAL.PCX): shorter than a PCX header"},
    {"FullScreenPaletteMissing",
     [](const fs::path& d) { Truncate(d / "PLASMA.PCX", ReadText(d / "PLASMA.PCX").size() - 769); },
     "(p PLASMA.PCX): 256-colour picture without a palette"},
    {"IlbmTooLarge", [](const fs::path& d) { Append(d / "ABEND.LBM", std::string(60000, '\0')); },
     "the ILBM viewer holds at most 65490 bytes"},
    {"IlbmWithoutBody",
     [](const fs::path& d) {
       std::string ilbm = ReadText(d / "ABEND.LBM");
       ilbm.replace(ilbm.find("BODY"), 4, "DATA");
       WriteText(d / "ABEND.LBM", ilbm);
     },
     "(l ABEND.LBM): no BODY at an even offset"},
    {"IlbmCut", [](const fs::path& d) { Truncate(d / "ABEND.LBM", 3000); },
     "(l ABEND.LBM): the picture data (BODY) end before row 200"},
    {"MissingModule", [](const fs::path& d) { fs::remove(d / "mod2.mod"); },
     "mod2.mod (music button 2): missing"},
    {"TruncatedModule", [](const fs::path& d) { Truncate(d / "mod1.mod", 5000); },
     "mod1.mod (music button 1): shorter than its patterns and samples"},
    {"EightChannelModule",
     [](const fs::path& d) {
       std::string mod = ReadText(d / "mod1.mod");
       mod.replace(1080, 4, "8CHN");
       WriteText(d / "mod1.mod", mod);
     },
     "not a module of four channels (signature \"8CHN\")"},
    {"EntryNamesAFileAnotherHides",
     [](const fs::path& d) {
       fs::copy_file(d / "KUGELN.PCX", d / "kugeln.pcxx");
       Append(d / "menu.dat", "qkugeln.pcxx Kugeln, die andere Datei\r\n");
     },
     "(q kugeln.pcxx): DOS opens KUGELN.PCX under this name, not kugeln.pcxx"},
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
  EXPECT_EQ(output.find("no problems"), std::string::npos) << output;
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
       {"menu.dat: the program stops here with run-time error 203",
        "bestmenu.pcx: shorter than a PCX header", "mod2.mod (music button 2): missing"})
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
  fs::create_directories(disk / "Bilder");
  WriteText(disk / "Bilder" / "Glänzt Sehr.pcx", "");
  const int status = app::RunCheckCommand(disk);
  const std::string output = testing::internal::GetCapturedStdout();
  fs::remove_all(disk);
  EXPECT_EQ(status, 0) << output;
  for (const char* note : {"note: Preis €.txt: not a DOS name: DOS opens it as PREIS_.TXT",
                           "note: .versteckt: no DOS name reaches this file",
                           "note: kugeln.pcxx: DOS opens another file of this name as KUGELN.PCX",
                           "note: BILDER/Glänzt Sehr.pcx: not a DOS name: DOS opens it as "
                           "GLÄNZTSE.PCX"})
    EXPECT_NE(output.find(note), std::string::npos) << output;
  EXPECT_NE(output.find("no problems found"), std::string::npos) << output;
}

TEST(CheckCommand, RefusesAPathThatIsNoFolder) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(app::RunCheckCommand("/nonexistent/diskmag/folder"), 2);  // not "problems found"
  EXPECT_NE(testing::internal::GetCapturedStderr().find("does not exist"), std::string::npos);
}

}  // namespace
