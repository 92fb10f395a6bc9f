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
#include "listers/text_lister_internal.h"
#include "platform/runtime/cp437.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/machine_reset.h"
#include "shell/menu_catalogue.h"
#include "support/diskmag_process.h"
#include "support/pcx_fixture.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using support::ReadText;
using support::WriteText;

void Append(const fs::path& path, const std::string& text) {
  WriteText(path, ReadText(path) + text);
}

void Truncate(const fs::path& path, std::size_t size) {
  WriteText(path, ReadText(path).substr(0, size));
}

void Prepend(const fs::path& path, const std::string& text) {
  WriteText(path, text + ReadText(path));
}

void ReplaceFirst(const fs::path& path, const std::string& from, const std::string& to) {
  std::string text = ReadText(path);
  text.replace(text.find(from), from.size(), to);
  WriteText(path, text);
}

// The demo disk's menu.dat, artikel.dat or text file as an editor saves it in UTF-8.
void SaveAsUtf8(const fs::path& path) { WriteText(path, platform::Utf8FromCp437(ReadText(path))); }

struct SpoiltDisk {
  const char* name;
  std::function<void(const fs::path& disk)> spoil;
  const char* report;  // a part of the line that names the problem (UTF-8)
  bool note = false;   // a note: reported, but the status stays 0
  std::uint32_t memoryKb = 400;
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
     "line 22 (a NIRGENDS): no article \"NIRGENDS\" in artikel.dat: the lister shows an empty "
     "page\n"},  // no name of artikel.dat is near enough to suggest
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
     "menu.dat:776:1: the program stops here with run-time error 203 (memory): the catalogue "
     "outgrows the heap at this entry (each entry takes 528 bytes, 400 KB hold 775)"},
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
    {"MenuTitlesOnTheirBackgroundUnreadable",
     [](const fs::path& d) {
       std::string pcx = ReadText(d / "bestmenu.pcx");
       pcx.replace(16 + 3 * 12, 3, "\xAA\xAA\xB4");  // slot 12 light grey, like the list
       WriteText(d / "bestmenu.pcx", pcx);
     },
     "bestmenu.pcx: the titles are hard to read: palette slot 12 (text, #AAAAB6) on slot 7 "
     "(background, #B2B2BA)"},
    {"ModuleEffectsThePlayerPassesOver",
     [](const fs::path& d) {
       std::string mod = ReadText(d / "mod1.mod");
       ASSERT_EQ(mod.substr(1080, 4), "M.K.");
       const std::size_t cells = 1084 + 1024 * std::size_t(std::uint8_t(mod[952]));
       const auto setEffect = [&](int cell, int effect, int parameter) {
         char* bytes = &mod[cells + 4 * cell];
         bytes[2] = char((bytes[2] & 0xF0) | effect);
         bytes[3] = char(parameter);
       };
       setEffect(0, 0x4, 0x44);
       setEffect(1, 0xE, 0x93);
       setEffect(2, 0x3, 0x10);
       setEffect(3, 0x3, 0x10);
       WriteText(d / "mod1.mod", mod);
     },
     "note: mod1.mod (music button 1): the player passes over these effects (it plays 1, 2, A, B, "
     "C, D and F): 3 in 2 cells, 4 in 1 cell, E9 in 1 cell",
     true},
    {"SongLengthPastTheOrderTable",
     [](const fs::path& d) {
       std::string mod = ReadText(d / "mod1.mod");
       const std::size_t cells = 1084 + 1024 * std::size_t(std::uint8_t(mod[952]));
       mod[950] = char(200);  // the player stops at the table's 128 positions
       mod[cells + 2] = char((mod[cells + 2] & 0xF0) | 0x4);
       WriteText(d / "mod1.mod", mod);
     },
     "note: mod1.mod (music button 1): the player passes over these effects (it plays 1, 2, A, B, "
     "C, D and F): 4 in 1 cell",
     true},
    // Pictures that do not suit their entry.
    {"FullScreenPhotoTooLargeFor256Colours",
     [](const fs::path& d) {
       const fixtures::Bytes pcx = fixtures::MakePcxFile(fixtures::Linear256Picture(
           640, 427, [](int x, int y) { return std::uint8_t(x ^ y); },
           std::array<std::uint8_t, 768>{}));
       WriteText(d / "FOTO.PCX", std::string(pcx.begin(), pcx.end()));
       Append(d / "menu.dat", "pFOTO.PCX     Foto\r\n");
     },
     "(p FOTO.PCX): a 640 x 427 picture in 256 colours is shown on a 320 x 200 screen: the reader "
     "sees only its top-left 320 x 199 pixels; make one that fits with: diskmag convert --for p "
     "--colours 256 IN.png FOTO.PCX"},
    {"FullScreenPictureSmallInTheCorner",
     [](const fs::path& d) {
       const fixtures::Bytes pcx = fixtures::MakePcxFile(fixtures::Planar16Picture(
           302, 200, 302, 200, [](int x, int) { return std::uint8_t(x); }));
       WriteText(d / "KLEIN.PCX", std::string(pcx.begin(), pcx.end()));
       Append(d / "menu.dat", "pKLEIN.PCX    Klein\r\n");
     },
     "(p KLEIN.PCX): a 302 x 200 picture in 16 colours is shown on a 640 x 480 screen: it sits "
     "small in the top-left corner"},
    {"ViewerPictureCut",
     [](const fs::path& d) {
       const fixtures::Bytes pcx = fixtures::MakePcxFile(fixtures::Planar16Picture(
           800, 600, 800, 600, [](int x, int) { return std::uint8_t(x); }));
       WriteText(d / "GROSS.PCX", std::string(pcx.begin(), pcx.end()));
       Append(d / "menu.dat", "qGROSS.PCX    Gross\r\n");
     },
     "(q GROSS.PCX): a 800 x 600 picture in 16 colours is shown on a 640 x 480 screen: the reader "
     "sees only its top-left 640 x 480 pixels; make one that fits with: diskmag convert --for q "
     "--colours 16"},
    // Memory.
    {"ArticleCutAtTheMemory",
     [](const fs::path& d) {
       std::string article = "LANG\r\n";
       for (int i = 0; i < 399; ++i) article += "Zeile\r\n";
       Prepend(d / "artikel.dat", article + "*Ende*\r\n");
       Append(d / "menu.dat", "aLANG         Lang\r\n");
     },
     "menu.dat line 22 (a LANG): the article is cut after 249 of its 400 lines", false, 64},
    {"TextFileStopsAtTheMemory",
     [](const fs::path& d) {
       std::string text;
       for (int i = 0; i < 1000; ++i) text += "Zeile\r\n";
       WriteText(d / "LANG.TXT", text);
       Append(d / "menu.dat", "gLANG.TXT     Lang\r\n");
     },
     "menu.dat line 22 (g LANG.TXT): the program stops with run-time error 203 (memory): the 1000 "
     "lines take 88000 bytes",
     false, 64},
    {"BudgetLine", [](const fs::path&) {},
     "note: memory: 400 KB: the catalogue takes 11088 bytes, the largest entry (menu.dat line 14 "
     "(a "
     "FORMATE))",
     true},
    // Text encodings.
    {"MenuSavedAsUtf8", [](const fs::path& d) { SaveAsUtf8(d / "menu.dat"); },
     "menu.dat:1:14: the file seems to be UTF-8"},
    {"ArticlesSavedAsUtf8", [](const fs::path& d) { SaveAsUtf8(d / "artikel.dat"); },
     "artikel.dat:1:17: the file seems to be UTF-8"},
    {"TextFileSavedAsUtf8", [](const fs::path& d) { SaveAsUtf8(d / "LIESMICH.TXT"); },
     "LIESMICH.TXT:7:20: the file seems to be UTF-8"},
    {"MenuWithByteOrderMark", [](const fs::path& d) { Prepend(d / "menu.dat", "\xEF\xBB\xBF"); },
     "menu.dat:1:1: starts with a UTF-8 byte-order mark"},
    {"ArticlesWithByteOrderMark",
     [](const fs::path& d) { Prepend(d / "artikel.dat", "\xEF\xBB\xBF"); },
     "artikel.dat:1:1: starts with a UTF-8 byte-order mark"},
    {"TextFileInLatin1",
     [](const fs::path& d) {
       Append(d / "CHRONIK.TXT",
              "Gr\xF6\xDF"
              "e f\xFC"
              "r \xC4"
              "rger\r\n");
     },
     "note: CHRONIK.TXT:", true},
    // Articles.
    {"EndLineInSmallLetters",
     [](const fs::path& d) { ReplaceFirst(d / "artikel.dat", "\r\n*Ende*", "\r\n*ende*"); },
     "artikel.dat:37:1: the end line reads \"*ende*\""},
    {"EndLineInCapitals",
     [](const fs::path& d) { ReplaceFirst(d / "artikel.dat", "\r\n*Ende*", "\r\n*ENDE*"); },
     "artikel.dat:37:1: the end line reads \"*ENDE*\""},
    {"EndLineWithTrailingBlanks",
     [](const fs::path& d) { ReplaceFirst(d / "artikel.dat", "\r\n*Ende*\r", "\r\n*Ende*  \r"); },
     "artikel.dat:37:1: the end line reads \"*Ende*  \""},
    {"HeaderInOtherCase",
     [](const fs::path& d) { ReplaceFirst(d / "artikel.dat", "\r\nVORWORT\r", "\r\nVorwort\r"); },
     "artikel.dat:5:1: the header line \"Vorwort\" matches the entry menu.dat line 2 (a VORWORT)"},
    {"HeaderWithTrailingBlank",
     [](const fs::path& d) { ReplaceFirst(d / "artikel.dat", "\r\nVORWORT\r", "\r\nVORWORT \r"); },
     "artikel.dat:5:1: the header line \"VORWORT \" matches the entry"},
    {"BlankInsideAName",
     [](const fs::path& d) { Append(d / "menu.dat", "aMEIN TEXT   Titel\r\n"); },
     "menu.dat:22:6: a blank inside the file name field (columns 2 to 13): the program takes only "
     "\"MEIN\" and loses \"TEXT\""},
    {"ArticleNameMisspelt",
     [](const fs::path& d) { Append(d / "menu.dat", "aVORWRT      Vorwort\r\n"); },
     "line 22 (a VORWRT): no article \"VORWRT\" in artikel.dat: the lister shows an empty page; "
     "the "
     "nearest name is \"VORWORT\" at artikel.dat line 5"},
    // Line widths.
    {"TextFileLineTooLong",
     [](const fs::path& d) {
       WriteText(d / "LANG.TXT", "kurz\r\n" + std::string(85, 'x') + "\r\n");
       Append(d / "menu.dat", "gLANG.TXT     Lang\r\n");
     },
     "LANG.TXT:2:81: the line is longer than 80 characters"},
    {"TextFileLineTooLongByTabs",
     [](const fs::path& d) {
       WriteText(d / "TABS.TXT", std::string(10, '\t') + "x\r\n");
       Append(d / "menu.dat", "gTABS.TXT     Tabs\r\n");
     },
     "TABS.TXT:1:11: the line is longer than 80 characters"},
    {"ArticleLineTooLong",
     [](const fs::path& d) {
       Prepend(d / "artikel.dat", "LANG\r\n" + std::string(210, 'x') + "\r\n*Ende*\r\n");
       Append(d / "menu.dat", "aLANG         Lang\r\n");
     },
     "artikel.dat:2:201: the line is longer than 200 characters"},
    {"ArticleLineWiderThanTheScreen",
     [](const fs::path& d) {
       Prepend(d / "artikel.dat", "BREIT\r\n" + std::string(90, 'x') + "\r\n*Ende*\r\n");
       Append(d / "menu.dat", "aBREIT        Breit\r\n");
     },
     "note: artikel.dat:2:80: the line is wider than the 79 visible columns", true},
};

class CheckSpoiltDisk : public testing::TestWithParam<SpoiltDisk> {};

TEST_P(CheckSpoiltDisk, ReportsTheProblemWithItsStatus) {
  const fs::path disk =
      fs::temp_directory_path() /
      ("diskmag-check-test-" + std::to_string(::getpid()) + "-" + GetParam().name);
  fs::remove_all(disk);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(app::WriteBuiltInDemoDisk(disk));
  GetParam().spoil(disk);
  platform::MachineConfig machine;
  machine.memoryKb = GetParam().memoryKb;
  const int status = app::RunCheckCommand(disk, {}, machine);
  const std::string output = testing::internal::GetCapturedStdout();
  fs::remove_all(disk);
  EXPECT_EQ(status, GetParam().note ? 0 : 1) << output;
  EXPECT_NE(output.find(GetParam().report), std::string::npos) << output;
  EXPECT_EQ(output.find("no problems") != std::string::npos, GetParam().note) << output;
  EXPECT_EQ(output.find("unknown kind \"∩\""), std::string::npos) << output;  // a mark's sign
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
       {"menu.dat:776:1: the program stops here with run-time error 203",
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

// The check's figure for where an article is cut is the lister's own: loaded with the catalogue
// on the heap at 64 KB, the lister keeps as many lines as the check says.
TEST(CheckCommand, CutsAnArticleWhereTheListerDoes) {
  const support::TempFolder folder("check-memory");
  const fs::path disk = folder.path() / "disk";
  testing::internal::CaptureStdout();
  ASSERT_TRUE(app::WriteBuiltInDemoDisk(disk));
  std::string article = "LANG\r\n";
  for (int i = 0; i < 999; ++i) article += "Zeile\r\n";
  Prepend(disk / "artikel.dat", article + "*Ende*\r\n");
  Append(disk / "menu.dat", "aLANG         Lang\r\n");
  platform::MachineConfig machine;
  machine.memoryKb = 80;
  app::RunCheckCommand(disk, {}, machine);
  const std::string output = testing::internal::GetCapturedStdout();

  platform::MountDirectory(disk);
  platform::ResetMachine(machine);
  shell::ReadMenuCatalogue();
  listers::ArticleView view;
  view.name = "LANG";
  listers::LoadArticle(view);
  EXPECT_NE(output.find("the article is cut after " + std::to_string(view.lineCount) +
                        " of its 1000 lines"),
            std::string::npos)
      << output;
  shell::catalogue = {};
  platform::ResetMachine({});
}

TEST(CheckCommand, RefusesAPathThatIsNoFolder) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(app::RunCheckCommand("/nonexistent/diskmag/folder"), 2);  // not "problems found"
  EXPECT_NE(testing::internal::GetCapturedStderr().find("does not exist"), std::string::npos);
}

}  // namespace
