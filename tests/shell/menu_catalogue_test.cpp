// The menu catalogue read from "menu.dat" on a memory disk: the column rules, the line rules of
// the run-time's text file, the links, the lookup, the release and the missing file.

#include "shell/menu_catalogue.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/machine_reset.h"
#include "platform/runtime/runtime.h"
#include "support/menu_fixture.h"
#include "support/test_machine.h"

namespace {

using shell::catalogue;

struct ExpectedEntry {
  std::uint8_t action;
  std::string fileName;
  std::string title;
};

struct CatalogueCase {
  const char* name;
  std::string file;
  std::vector<ExpectedEntry> entries;
};

void MountMenu(const std::string& bytes) {
  platform::MountMemory({{"menu.dat", std::vector<std::uint8_t>(bytes.begin(), bytes.end())}});
}

class MenuCatalogueTest : public support::TestMachine {
 protected:
  void SetUp() override {
    TestMachine::SetUp();
    catalogue = shell::MenuCatalogue{};
  }
  void TearDown() override { shell::ReleaseMenuCatalogue(); }
};

class CatalogueTable : public MenuCatalogueTest,
                       public ::testing::WithParamInterface<CatalogueCase> {};

const std::string k300 = std::string(300, 'z');

// Column 1, the file name field padded to 12 columns, then the title field.
std::string L(char kind, const std::string& nameField, const std::string& titleField) {
  return fixtures::MenuLineText({kind, nameField, titleField});
}

const CatalogueCase kCases[] = {
    {"EmptyFile", "", {}},
    {"CtrlZFirst", "\x1A" + L('a', "FILE", "Titel") + "\r\n", {}},
    {"OnlyKindLetter", "x", {{shell::Quit, "", ""}}},
    {"FinalLineEndAddsNothing",
     L('n', "NAME.TXT", "Titel") + "\r\n",
     {{shell::PlainLine, "NAME.TXT", "Titel"}}},
    {"LastLineWithoutEnd",
     L('a', "A", "Eins") + "\r\n" + L('g', "B", "Zwei"),
     {{shell::TextLister, "A", "Eins"}, {shell::GraphicsLister, "B", "Zwei"}}},
    {"EmptyLineBeforeEndCounts",
     L('p', "PIC", "Bild") + "\r\n\r\n",
     {{shell::FullScreenPicture, "PIC", "Bild"}, {shell::NoAction, "", ""}}},
    {"EmptyLineAfterQuitLaunchesNothing",
     "x\r\n\r\n",
     {{shell::Quit, "", ""}, {shell::NoAction, "", ""}}},
    {"EmptyFirstLine", "\r\nxQ", {{shell::NoAction, "", ""}, {shell::Quit, "Q", ""}}},
    {"AllSevenKinds",
     "n\r\na\r\ng\r\np\r\nq\r\nl\r\nx\r\n",
     {{shell::PlainLine, "", ""},
      {shell::TextLister, "", ""},
      {shell::GraphicsLister, "", ""},
      {shell::FullScreenPicture, "", ""},
      {shell::PcxViewer, "", ""},
      {shell::IlbmViewer, "", ""},
      {shell::Quit, "", ""}}},
    {"UpperCaseKindUnknown", L('A', "ART", "Titel") + "\r\n", {{shell::NoAction, "ART", "Titel"}}},
    {"DigitAndBlankKindUnknown",
     "1X\r\n X\r\n",
     {{shell::NoAction, "X", ""}, {shell::NoAction, "X", ""}}},
    {"InnerBlankCutsFileName", L('a', "AB CD", "Titel"), {{shell::TextLister, "AB", "Titel"}}},
    {"LeadingBlankEmptiesFileName", L('a', " ABCD", "Titel"), {{shell::TextLister, "", "Titel"}}},
    {"TwelveCharacterNameThenTitle",
     "qPICTURE1.PCXTitel",
     {{shell::PcxViewer, "PICTURE1.PCX", "Titel"}}},
    {"TabIsOrdinary", L('g', "\tA.TXT", "\tTab"), {{shell::GraphicsLister, "\tA.TXT", "\tTab"}}},
    {"TitleCutAfterColumn73",
     L('n', "F", std::string(59, 'T') + "UVW"),
     {{shell::PlainLine, "F", std::string(59, 'T') + "U"}}},
    {"TrailingBlanksRemovedLeadingKept",
     L('n', "F", "   Mitte  der Zeile     ") + "\r\n",
     {{shell::PlainLine, "F", "   Mitte  der Zeile"}}},
    {"BlankTitleEmpty", L('n', "F", "        ") + "\r\n", {{shell::PlainLine, "F", ""}}},
    {"ThirteenCharactersNoTitle",
     L('l', "BILD.LBM", "") + "\r\n",
     {{shell::IlbmViewer, "BILD.LBM", ""}}},
    {"ShortFileNameField", "lAB", {{shell::IlbmViewer, "AB", ""}}},
    {"CrAloneEndsLine", "nA\rxB\r", {{shell::PlainLine, "A", ""}, {shell::Quit, "B", ""}}},
    {"LfAloneIsOrdinary", L('n', "A\nB", "T") + "\r\n", {{shell::PlainLine, "A\nB", "T"}}},
    {"LfAfterCrBelongsToLineEnd",
     "nA\r\n\nxB",
     {{shell::PlainLine, "A", ""}, {shell::NoAction, "xB", ""}}},
    {"CtrlZEndsFileMidLine",
     L('n', "FILE", "Titel") + "\x1A"
                               "xmore\r\n",
     {{shell::PlainLine, "FILE", "Titel"}}},
    {"LongLineRestSkipped",
     "n" + k300 + "\r\nxNEXT",
     {{shell::PlainLine, std::string(12, 'z'), std::string(60, 'z')}, {shell::Quit, "NEXT", ""}}},
    {"UmlautsKept",
     L('a',
       "\x84"
       "BER",
       "\x8E"
       "rger"),
     {{shell::TextLister,
       "\x84"
       "BER",
       "\x8E"
       "rger"}}},
};

TEST_P(CatalogueTable, ReadsEntriesInFileOrder) {
  const CatalogueCase& c = GetParam();
  MountMenu(c.file);
  shell::ReadMenuCatalogue();
  ASSERT_EQ(catalogue.entryCount, c.entries.size());
  const shell::MenuEntry* entry = catalogue.head;
  for (const ExpectedEntry& expected : c.entries) {
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->action, expected.action);
    EXPECT_EQ(entry->fileName.str(), expected.fileName);
    EXPECT_EQ(entry->title.str(), expected.title);
    entry = entry->next;
  }
  EXPECT_EQ(entry, nullptr);
  if (c.entries.empty()) {
    EXPECT_EQ(catalogue.head, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(MenuDat, CatalogueTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuCatalogueTest, BuildsDoubleLinksAndFindsByIndex) {
  MountMenu("nA\r\nnB\r\nnC\r\n");
  shell::ReadMenuCatalogue();
  shell::MenuEntry* a = shell::FindEntry(0);
  shell::MenuEntry* b = shell::FindEntry(1);
  shell::MenuEntry* c = shell::FindEntry(2);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a, catalogue.head);
  EXPECT_EQ(a->previous, nullptr);
  EXPECT_EQ(a->next, b);
  EXPECT_EQ(b->previous, a);
  EXPECT_EQ(b->next, c);
  EXPECT_EQ(c->previous, b);
  EXPECT_EQ(c->next, nullptr);
  EXPECT_EQ(shell::FindEntry(3), nullptr);
  EXPECT_EQ(shell::FindEntry(65535), nullptr);
}

TEST_F(MenuCatalogueTest, OneEntryHasNoNeighbours) {
  MountMenu("xENDE");
  shell::ReadMenuCatalogue();
  ASSERT_NE(catalogue.head, nullptr);
  EXPECT_EQ(catalogue.head->next, nullptr);
  EXPECT_EQ(catalogue.head->previous, nullptr);
}

TEST_F(MenuCatalogueTest, EntriesLiveOnTheHeapAndAreReleasedOnce) {
  platform::HeapStats before = platform::GetHeapStats();
  auto file = fixtures::MenuFile(fixtures::NumberedEntries(20));
  platform::MountMemory({{"MENU.DAT", file}});
  shell::ReadMenuCatalogue();
  EXPECT_EQ(catalogue.entryCount, 20);
  EXPECT_EQ(platform::GetHeapStats().blocksInUse, before.blocksInUse + 20);
  shell::ReleaseMenuCatalogue();
  platform::HeapStats after = platform::GetHeapStats();
  EXPECT_EQ(after.blocksInUse, before.blocksInUse);
  EXPECT_EQ(after.wrongSizeFrees, 0u);
  EXPECT_EQ(after.unknownFrees, 0u);
  EXPECT_EQ(catalogue.head, nullptr);
  EXPECT_EQ(catalogue.entryCount, 0);
}

TEST_F(MenuCatalogueTest, MissingFileIsRuntimeError2) {
  platform::MountMemory({{"other.dat", {}}});
  const support::Stop stop = support::CatchStop(shell::ReadMenuCatalogue);
  EXPECT_EQ(stop.exitCode, 2);
  EXPECT_TRUE(support::HasRuntimeErrorLine(stop.output, 2)) << stop.output;
}

TEST_F(MenuCatalogueTest, OutOfMemoryIsRuntimeError203) {
  platform::MachineConfig small;
  small.memoryKb = 16;
  Restart(small, {{"menu.dat", fixtures::MenuFile(fixtures::NumberedEntries(100))}});
  const support::Stop stop = support::CatchStop(shell::ReadMenuCatalogue);
  EXPECT_EQ(stop.exitCode, 203);
  EXPECT_TRUE(support::HasRuntimeErrorLine(stop.output, 203)) << stop.output;
}

}  // namespace
