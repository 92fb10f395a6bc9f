// The heap: budget in 8-byte units, MaxAvail, the 203 stop, size checks on FreeMem, Mark and
// Release.

#include "platform/runtime/heap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/host_link.h"
#include "platform/runtime/machine_reset.h"
#include "platform/runtime/runtime.h"
#include "support/test_machine.h"

namespace {

using platform::FreeMem;
using platform::GetHeapStats;
using platform::GetMem;
using platform::MaxAvail;
using platform::MemAvail;
using support::CatchStop;
using support::HasRuntimeErrorLine;

// The run-time's diagnostics reach the host link installed.
class HeapTest : public support::TestMachine {
 protected:
  void SetUp() override {
    support::TestMachine::SetUp();
    support::DiagnosticsSeen().clear();
    platform::SetHostLink(&link_);
  }
  void TearDown() override { platform::SetHostLink(nullptr); }

 private:
  support::QuietLink link_;
};

TEST_F(HeapTest, TheDefaultBudgetIs400Kilobytes) {
  EXPECT_EQ(MemAvail(), 400u * 1024);
  EXPECT_EQ(MaxAvail(), 400u * 1024);
}

TEST_F(HeapTest, BlocksAreZeroFilledAndCountedInEightByteUnits) {
  struct Case {
    std::uint32_t size, charged;
  };
  for (Case c : {Case{1, 8}, Case{8, 8}, Case{9, 16}, Case{65'520, 65'520}}) {
    std::uint32_t before = MemAvail();
    auto* block = static_cast<std::uint8_t*>(GetMem(c.size));
    EXPECT_EQ(before - MemAvail(), c.charged) << c.size;
    EXPECT_EQ(GetHeapStats().bytesInUse, c.charged);
    EXPECT_TRUE(std::all_of(block, block + c.size, [](std::uint8_t b) { return b == 0; }));
    FreeMem(block, c.size);
    EXPECT_EQ(MemAvail(), before);
  }
}

TEST_F(HeapTest, MaxAvailFollowsTheFreeMemoryBelow65520) {
  platform::ResetHeap(1);
  EXPECT_EQ(MaxAvail(), 1024u);
  void* block = GetMem(1000);
  EXPECT_EQ(MaxAvail(), 24u);
  void* last = GetMem(MaxAvail());  // the largest block can always be had
  EXPECT_EQ(MaxAvail(), 0u);
  FreeMem(last, 24);
  FreeMem(block, 1000);
  EXPECT_EQ(GetHeapStats().wrongSizeFrees, 0u);
}

TEST_F(HeapTest, TheBudgetHoldsExactlyItsUnits) {
  platform::ResetHeap(1);
  for (int i = 0; i < 128; ++i) GetMem(8);
  EXPECT_EQ(GetHeapStats().blocksInUse, 128u);
  auto stop = CatchStop([] { GetMem(1); });
  EXPECT_EQ(stop.exitCode, platform::kErrorHeapOverflow);
}

class HeapOverflowTest : public support::TestMachine,
                         public testing::WithParamInterface<std::uint32_t> {};

TEST_P(HeapOverflowTest, StopsWithRuntimeError203) {
  platform::ResetHeap(16);
  auto stop = CatchStop([] { GetMem(GetParam()); });
  EXPECT_TRUE(stop.stopped);
  EXPECT_EQ(stop.exitCode, 203);
  EXPECT_TRUE(HasRuntimeErrorLine(stop.output, 203)) << stop.output;
  EXPECT_EQ(GetHeapStats().blocksInUse, 0u);
}

INSTANTIATE_TEST_SUITE_P(Requests, HeapOverflowTest,
                         testing::Values(0u, 16u * 1024 + 1, 65'521u, 0xFFFF'FFFFu));

TEST_F(HeapTest, AWrongSizeIsCountedAndTheBlockFreedWithItsOwnSize) {
  void* block = GetMem(100);
  FreeMem(block, 50);
  EXPECT_EQ(support::DiagnosticsSeen(), "heap: FreeMem of a 100-byte block with the size 50\n");
  EXPECT_EQ(GetHeapStats().wrongSizeFrees, 1u);
  EXPECT_EQ(GetHeapStats().blocksInUse, 0u);
  EXPECT_EQ(MemAvail(), 400u * 1024);
}

TEST_F(HeapTest, FreeingWhatIsNoBlockIsCountedAndIgnored) {
  void* block = GetMem(64);
  FreeMem(block, 64);
  int local = 0;
  FreeMem(block, 64);  // twice
  FreeMem(&local, 4);  // never obtained
  FreeMem(nullptr, 8);
  const std::string& seen = support::DiagnosticsSeen();
  EXPECT_EQ(std::count(seen.begin(), seen.end(), '\n'), 3) << seen;
  EXPECT_NE(seen.find("heap: FreeMem of 4 bytes at "), std::string::npos) << seen;
  EXPECT_EQ(GetHeapStats().unknownFrees, 3u);
  EXPECT_EQ(GetHeapStats().wrongSizeFrees, 0u);
  EXPECT_EQ(MemAvail(), 400u * 1024);
}

TEST_F(HeapTest, ReleaseFreesEveryBlockObtainedAfterTheMark) {
  void* kept = GetMem(40);
  platform::HeapMark outer = platform::Mark();
  void* first = GetMem(100);
  platform::HeapMark inner = platform::Mark();
  GetMem(200);
  GetMem(300);
  FreeMem(first, 100);  // already freed blocks after the mark are no trouble

  platform::Release(inner);
  EXPECT_EQ(GetHeapStats().blocksInUse, 1u);
  GetMem(16);
  platform::Release(outer);
  EXPECT_EQ(GetHeapStats().blocksInUse, 1u);
  EXPECT_EQ(MemAvail(), 400u * 1024 - 40);

  platform::Release(outer);  // again: nothing left to free
  FreeMem(kept, 40);
  EXPECT_EQ(MemAvail(), 400u * 1024);
  EXPECT_EQ(GetHeapStats().unknownFrees, 0u);
}

TEST_F(HeapTest, AReleasedBlockIsUnknownToFreeMem) {
  platform::HeapMark mark = platform::Mark();
  void* block = GetMem(32);
  platform::Release(mark);
  FreeMem(block, 32);
  EXPECT_EQ(GetHeapStats().unknownFrees, 1u);
}

TEST_F(HeapTest, TheMachineResetFreesEverythingAndSetsTheBudget) {
  for (int i = 0; i < 10; ++i) GetMem(1000);
  platform::MachineConfig config;
  config.memoryKb = 64;
  platform::ResetMachine(config);
  EXPECT_EQ(GetHeapStats().blocksInUse, 0u);
  EXPECT_EQ(GetHeapStats().bytesInUse, 0u);
  EXPECT_EQ(MemAvail(), 64u * 1024);
}

}  // namespace
