// Faults of the heap that only a LeakSanitizer build can see: built and run there alone, under
// the label "sanitizer".

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/pc/machine.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/machine_reset.h"

namespace {

// A program that ends through a stop keeps its blocks in use (nothing is released before it).
// They must still be owned by the heap when the process exits: a block lost with the heap's
// bookkeeping ends the process with LeakSanitizer's report.
TEST(HeapRegressionTest, BlocksInUseAtProcessExitAreNotLost) {
  EXPECT_EXIT(
      {
        platform::ResetMachine({});
        for (int i = 0; i < 4; ++i) platform::GetMem(1000);
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
