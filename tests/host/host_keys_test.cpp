// The window keys' table: its overlay fits the narrowest screen (320 pixels, 40 glyphs of 8).

#include "host/common/host_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Measures each line of the key help up to its newline, in bytes, and expects as many lines as the
// table has entries with keys, so an entry without keys must not leave a blank line.
TEST(HostKeysTest, OverlayLinesFitAThreeHundredTwentyPixelScreen) {
  const std::string text = host::HostKeysText("", host::kKeyHelpColumn);
  std::size_t lines = 0;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1, ++lines)
    EXPECT_LE(end - start, 40u) << text.substr(start, end - start);
  const auto listed = std::count_if(host::kHostKeys.begin(), host::kHostKeys.end(),
                                    [](const host::HostKey& key) { return !key.keys.empty(); });
  EXPECT_EQ(lines, std::size_t(listed));
}

}  // namespace
