// The window keys' table: its overlay fits the narrowest screen (320 pixels, 40 glyphs of 8).

#include "host/common/host_keys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(HostKeysTest, OverlayLinesFitAThreeHundredTwentyPixelScreen) {
  const std::string text = host::HostKeysText("", host::kKeyHelpColumn);
  std::size_t lines = 0;
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1, ++lines)
    EXPECT_LE(end - start, 40u) << text.substr(start, end - start);
  EXPECT_EQ(lines, host::kHostKeys.size());
}

}  // namespace
