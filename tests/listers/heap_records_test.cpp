// The program's heap records at their real-mode sizes: what each one costs, and the text file
// and the article that fit a heap exactly by those sizes (which the host's larger layouts would
// not), with one line more stopping or cutting where the real-mode sizes say.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listers/graphics_lister_internal.h"
#include "listers/text_lister_internal.h"
#include "platform/pc/machine.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/graph.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/machine_reset.h"
#include "shell/menu_catalogue.h"
#include "support/test_machine.h"

namespace {

using support::DosText;

struct RecordCase {
  const char* label;
  std::uint32_t bytes, realModeBytes, charged;
  std::size_t hostBytes;
};

class HeapRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(HeapRecordTest, ChargedAtItsRealModeLayout) {
  const RecordCase& c = GetParam();
  platform::ResetMachine(platform::MachineConfig{});
  EXPECT_EQ(c.bytes, c.realModeBytes);
  void* block = platform::GetMem(c.bytes, c.hostBytes);
  EXPECT_EQ(platform::GetHeapStats().bytesInUse, c.charged);
  platform::FreeMem(block, c.bytes);
  const platform::HeapStats after = platform::GetHeapStats();
  EXPECT_EQ(after.bytesInUse, 0u);
  EXPECT_EQ(after.wrongSizeFrees, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Records, HeapRecordTest,
    ::testing::Values(
        // action byte, two 256-byte strings, two far pointers
        RecordCase{"MenuEntry", shell::kMenuEntryBytes, 521, 528, sizeof(shell::MenuEntry)},
        // 81-byte string, one far pointer
        RecordCase{"TextFileLine", listers::kTextFileLineBytes, 85, 88,
                   sizeof(listers::TextFileLine)},
        // 201-byte string, two far pointers
        RecordCase{"ArticleLine", listers::kArticleLineBytes, 209, 216,
                   sizeof(listers::ArticleLine)}),
    [](const ::testing::TestParamInfo<RecordCase>& info) { return std::string(info.param.label); });

constexpr std::uint32_t kTextLineCharge = 88, kArticleLineCharge = 216, kMenuEntryCharge = 528;

// Takes blocks until exactly `freeBytes` of the heap are left.
void LeaveFree(std::uint32_t freeBytes) {
  while (platform::MemAvail() > freeBytes)
    platform::GetMem(std::min(platform::kMaxBlockBytes, platform::MemAvail() - freeBytes));
}

std::vector<std::string> Lines(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("Zeile " + std::to_string(i));
  return lines;
}

class HeapFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::MachineConfig config;
    config.memoryKb = 64;
    platform::ResetMachine(config);
  }
};

// 100 lines of a text file in 8,800 bytes: whole; the 101st line ends in run-time error 203.
TEST_F(HeapFitTest, TextFileFillsTheHeapByRealModeLines) {
  for (int extra : {0, 1}) {
    SCOPED_TRACE(extra);
    SetUp();
    std::int16_t driver = platform::kVgaDriver, mode = platform::kVgaHi;
    platform::InitGraph(driver, mode, "");
    platform::MountMemory({{"TEXT.TXT", DosText(Lines(100 + extra))}});
    LeaveFree(100 * kTextLineCharge);
    listers::TextFileView view;
    view.fileName = "TEXT.TXT";
    const support::Stop stopped = support::CatchStop([&] { listers::LoadTextFile(view); });
    if (extra == 0) {
      EXPECT_EQ(stopped.exitCode, -1);
      EXPECT_EQ(view.lineCount, 100);
      EXPECT_EQ(platform::MemAvail(), 0u);
    } else {
      EXPECT_EQ(stopped.exitCode, 203);
      EXPECT_EQ(view.lineCount, 101);  // counted before its record was asked for
    }
  }
}

// Reading goes on while more than 300 bytes are free: 300 + 8 + 49 records of 216 bytes hold 50
// lines, the whole article with its end line; an article of one line more is cut after 50.
TEST_F(HeapFitTest, ArticleFillsTheHeapByRealModeLines) {
  for (int extra : {0, 1}) {
    SCOPED_TRACE(extra);
    SetUp();
    std::vector<std::string> lines = {"Artikel"};
    for (const std::string& line : Lines(49 + extra)) lines.push_back(line);
    lines.push_back("*Ende*");
    platform::MountMemory({{"artikel.dat", DosText(lines)}});
    LeaveFree(308 + 49 * kArticleLineCharge);
    listers::ArticleView view;
    view.name = "Artikel";
    listers::LoadArticle(view);
    EXPECT_EQ(view.lineCount, 50);
    const listers::ArticleLine* last = view.head;
    while (last->next != nullptr) last = last->next;
    EXPECT_EQ(last->text.view(), extra == 0 ? "" : "Zeile 50");
  }
}

// Each menu.dat line costs one 528-byte entry.
TEST_F(HeapFitTest, MenuEntriesAreChargedAtTheirRealModeSize) {
  std::string menu;
  for (int i = 0; i < 20; ++i) menu += "gTEXT.TXT    Titel\r\n";
  platform::MountMemory({{"menu.dat", std::vector<std::uint8_t>(menu.begin(), menu.end())}});
  const std::uint32_t before = platform::GetHeapStats().bytesInUse;
  shell::ReadMenuCatalogue();
  EXPECT_EQ(platform::GetHeapStats().bytesInUse - before, 20 * kMenuEntryCharge);
  shell::ReleaseMenuCatalogue();
  EXPECT_EQ(platform::GetHeapStats().bytesInUse, before);
}

}  // namespace
