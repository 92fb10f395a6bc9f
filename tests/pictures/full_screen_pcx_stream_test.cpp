// The full-screen display's run-length decoding against a model written straight from its reading
// rules (one byte at a time through a 4096-byte buffer refilled at the byte's file position, runs
// stored up to the line buffer's end, each completed scan line copied, the overshoot moved to the
// front), on raw data streams whose runs cross scan lines and buffer refills, whose lines are
// shorter than a run, and whose data end in the middle of a run.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pictures/full_screen_pcx.h"
#include "platform/pc/machine.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/machine_reset.h"
#include "platform/video/vga_memory.h"
#include "support/pcx_fixture.h"

namespace {

using fixtures::Bytes;

struct StreamCase {
  const char* name;
  std::uint8_t nPlanes, bitsPerPixel;
  std::uint16_t bytesPerLine, hres, vres, height;
  std::size_t dataBytes;
  int literalPercent;  // share of literal bytes; the rest are runs of 0 … 63
  std::uint32_t seed;
};

// The screen as the model leaves it: four planes of 64 KB (plane p of a planar mode, or the
// chain-4 pixels o at plane o mod 4, address o − o mod 4).
using Planes = std::array<std::array<std::uint8_t, 0x10000>, 4>;

Planes ModelScreen(const Bytes& file, const StreamCase& c) {
  const bool is256 = c.nPlanes == 1 && c.bitsPerPixel == 8;
  const std::uint16_t rowLimit = is256 ? 200 : c.vres <= 350 && c.hres == 640 ? 350 : 480;
  const std::uint16_t rowBytes = c.hres == 320 && !is256 ? 40 : 80;
  const std::uint16_t scanLineBytes = std::uint16_t(c.nPlanes * c.bytesPerLine);
  const auto fileSize = std::int32_t(file.size());
  std::array<std::uint8_t, 4096> buffer{}, line{};
  std::uint16_t readPos = 4096, linePos = 0, linesDone = 0;
  std::int32_t consumed = 0;
  const auto next = [&] {
    ++consumed;
    if (readPos >= 4096) {
      const std::int32_t at = consumed + 127;
      const std::int32_t got = std::clamp(fileSize - at, 0, 4096);
      std::copy_n(file.begin() + std::min(at, fileSize), got, buffer.begin());
      readPos = 0;
    }
    return buffer[readPos++];
  };
  Planes planes{};
  std::uint16_t width = std::uint16_t(c.bytesPerLine * 8 / c.bitsPerPixel);  // Xmax − Xmin + 1
  do {
    std::uint8_t b = next(), count = 1, value = b;
    if (b >= 0xC0) {
      count = std::uint8_t(b - 0xC0);
      value = next();
    }
    for (int i = 0; i < count && linePos < 4096; ++i) line[linePos++] = value;
    if (linePos >= scanLineBytes) {
      const std::uint16_t n = ++linesDone;
      if (is256) {
        width = std::min<std::uint16_t>(width, 320);
        for (int i = 0; i < width; ++i) {
          const auto o = std::uint16_t(320 * n + i);
          planes[o & 3][o & 0xFFFC] = line[i];
        }
      } else {
        const auto k = std::uint16_t(
            std::min<std::int16_t>(std::int16_t(c.bytesPerLine), std::int16_t(rowBytes)));
        for (int p = 0; p < c.nPlanes; ++p) {
          for (int i = 0; i < k; ++i) {
            planes[p][std::uint16_t((n + 1) * rowBytes + i)] = line[p * c.bytesPerLine + i];
          }
        }
      }
      std::memmove(line.data(), line.data() + scanLineBytes, linePos - scanLineBytes);
      linePos = std::uint16_t(linePos - scanLineBytes);
    }
  } while (consumed < fileSize - 128 && linesDone < c.height && linesDone < rowLimit);
  return planes;
}

Bytes MakeStream(const StreamCase& c) {
  fixtures::PcxHeaderFields header;
  header.bitsPerPixel = c.bitsPerPixel;
  header.nPlanes = c.nPlanes;
  header.bytesPerLine = c.bytesPerLine;
  header.xmax = std::uint16_t(c.bytesPerLine * 8 / c.bitsPerPixel - 1);
  header.ymax = std::uint16_t(c.height - 1);
  header.hres = c.hres;
  header.vres = c.vres;
  Bytes file = fixtures::PcxHeaderBytes(header);
  std::mt19937 random(c.seed);
  while (file.size() < 128 + c.dataBytes) {
    const auto byte = std::uint8_t(random());
    if (int(random() % 100) < c.literalPercent) {
      file.push_back(byte < 0xC0 ? byte : std::uint8_t(byte & 0x3F));
    } else {
      file.push_back(std::uint8_t(0xC0 + random() % 64));
      file.push_back(byte);
    }
  }
  file.resize(128 + c.dataBytes);  // may end between a run's two bytes
  if (c.nPlanes == 1 && c.bitsPerPixel == 8) {
    file.push_back(0x0C);
    for (int i = 0; i < 768; ++i) file.push_back(std::uint8_t(i));
  }
  return file;
}

class FullScreenPcxStream : public testing::TestWithParam<StreamCase> {};

TEST_P(FullScreenPcxStream, ScreenMatchesTheReadingRules) {
  const StreamCase& c = GetParam();
  const Bytes file = MakeStream(c);
  platform::MountMemory({{"pic.pcx", file}});
  platform::ResetMachine({});
  pictures::ShowFullScreenPcx("PIC.PCX");

  const Planes expected = ModelScreen(file, c);
  const platform::VgaMemoryState& memory = platform::VgaMemory();
  int differences = 0;
  for (std::uint32_t address = 0; address < 0x10000; ++address) {
    for (int p = 0; p < 4; ++p) {
      const auto got = std::uint8_t(memory.planes[address] >> (8 * p));
      if (got != expected[p][address] && ++differences <= 5) {
        ADD_FAILURE() << "plane " << p << " address " << address << ": " << int(got)
                      << " instead of " << int(expected[p][address]);
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, FullScreenPcxStream,
    testing::Values(
        // Mostly runs, many of them crossing scan lines; the data end before the last line.
        StreamCase{"Planar640x480Runs", 4, 1, 80, 640, 480, 480, 30'001, 30, 1},
        // Mostly literals in long stretches, across many refills; the picture ends first.
        StreamCase{"Planar640x480Literals", 4, 1, 80, 640, 480, 480, 140'000, 95, 2},
        // Lines of 12 bytes: long runs pile their overshoot up to the buffer's end.
        StreamCase{"ShortLines", 4, 1, 3, 640, 480, 480, 9'000, 20, 3},
        // Wider than the screen: each plane line cut to 40 bytes.
        StreamCase{"Planar320x200Wide", 4, 1, 52, 320, 200, 200, 16'385, 60, 4},
        StreamCase{"Planar640x350", 4, 1, 80, 640, 350, 350, 50'000, 50, 5},
        // 256 colours: the data count includes the palette after the marker.
        StreamCase{"Linear320x200", 1, 8, 320, 320, 200, 200, 8'191, 70, 6},
        StreamCase{"Linear320x200Long", 1, 8, 320, 320, 200, 200, 70'000, 70, 7}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
