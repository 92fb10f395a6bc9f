// The full-screen PCX display against pictures built in code: the video mode each kind of header
// asks for, where the scan lines land, the palette it loads, the 16 colours kept black while it
// draws, the ".PCX" rule, the messages and stops of its failures and the headers it refuses.

#include "pictures/full_screen_pcx.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/host_link.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/machine.h"
#include "platform/pc/ports.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/graph.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/machine_reset.h"
#include "platform/runtime/runtime.h"
#include "platform/video/vga_attribute.h"
#include "platform/video/vga_dac.h"
#include "platform/video/vga_memory.h"
#include "platform/video/vga_sequencer.h"
#include "platform/video/video.h"
#include "support/pcx_fixture.h"
#include "support/test_machine.h"

namespace {

using fixtures::Bytes;
using fixtures::PcxPicture;
using platform::DisplayKind;

using support::Stop;

Stop Show(const std::string& name) {
  return support::CatchStop([&name] { pictures::ShowFullScreenPcx(name); });
}

void MountPicture(const std::string& name, const Bytes& bytes) {
  platform::MountMemory({{name, bytes}});
}

// Colour index of a pixel in a planar mode with `rowBytes` bytes per row and plane.
std::uint8_t PlanarPixel(int x, int y, int rowBytes) {
  std::uint32_t word = platform::VgaMemory().planes[y * rowBytes + x / 8];
  std::uint8_t colour = 0;
  for (int p = 0; p < 4; ++p) {
    if ((word >> (8 * p)) & (0x80 >> (x % 8))) colour |= std::uint8_t(1 << p);
  }
  return colour;
}

std::uint8_t LinearPixel(int x, int y) {
  return platform::LinearPixel(platform::VgaMemory(), std::uint32_t(y * 320 + x));
}

// Stripes of colour (line + x / 40) mod 16, so that every line and every column band differs.
std::uint8_t Stripes(int x, int line) { return std::uint8_t((line + x / 40) % 16); }

class FullScreenPcxTest : public support::TestMachine {
 protected:
};

struct ModeCase {
  const char* name;
  std::function<PcxPicture()> make;
  DisplayKind display;
  int rowBytes;  // planar: bytes per row and plane; 0: not planar
  int firstRow;  // screen row of the picture's first line
  int rowLimit;  // screen rows of the mode
};

PcxPicture Mono640x480() {
  PcxPicture picture;
  picture.header.bitsPerPixel = 1;
  picture.header.nPlanes = 1;
  for (int line = 0; line < 480; ++line) picture.scanLines.push_back(Bytes(80, std::uint8_t(line)));
  return picture;
}

PcxPicture Planar(int width, int height, std::uint16_t hres, std::uint16_t vres) {
  return fixtures::Planar16Picture(width, height, hres, vres, Stripes);
}

const ModeCase kModeCases[] = {
    {"Planar640x480", [] { return Planar(640, 480, 640, 480); }, DisplayKind::Planar640x480, 80, 2,
     480},
    {"Planar640x350", [] { return Planar(640, 350, 640, 350); }, DisplayKind::Planar640x350, 80, 2,
     350},
    {"Planar640x200IsMode10h", [] { return Planar(640, 200, 640, 200); },
     DisplayKind::Planar640x350, 80, 2, 350},
    {"Planar320x200", [] { return Planar(320, 200, 320, 200); }, DisplayKind::Planar320x200, 40, 2,
     200},
    {"Planar320x240StaysMode12h", [] { return Planar(320, 240, 320, 240); },
     DisplayKind::Planar640x480, 80, 2, 480},
    {"Mono640x480", Mono640x480, DisplayKind::Mono640x480, 0, 1, 480},
    {"Linear256", [] { return fixtures::Linear256Picture(320, 200, Stripes, std::nullopt); },
     DisplayKind::Linear320x200, 0, 1, 200},
};

class ModeTable : public FullScreenPcxTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeTable, ChoosesModeAndPlacesLines) {
  const ModeCase& c = GetParam();
  PcxPicture picture = c.make();
  MountPicture("BILD.PCX", fixtures::MakePcxFile(picture));
  Stop stop = Show("BILD.PCX");
  ASSERT_FALSE(stop.stopped) << stop.output;
  EXPECT_EQ(platform::CurrentDisplay(), c.display);
  int lines = int(picture.scanLines.size());
  int width = picture.header.xmax + 1;
  for (int row = 0; row < c.rowLimit; ++row) {
    int line = row - c.firstRow;
    bool drawn = line >= 0 && line < lines;
    for (int x = 0; x < width; x += 37) {
      SCOPED_TRACE(::testing::Message() << "row " << row << " x " << x);
      if (c.display == DisplayKind::Linear320x200) {
        ASSERT_EQ(LinearPixel(x, row), drawn ? Stripes(x, line) : 0);
      } else if (c.display == DisplayKind::Mono640x480) {
        bool bit = drawn && (picture.scanLines[line][x / 8] & (0x80 >> (x % 8)));
        ASSERT_EQ(PlanarPixel(x, row, 80) != 0, bit);
      } else {
        ASSERT_EQ(PlanarPixel(x, row, c.rowBytes), drawn ? Stripes(x, line) : 0);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(HeaderKinds, ModeTable, ::testing::ValuesIn(kModeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FullScreenPcxTest, Version5LoadsHeaderPaletteAndIdentityRegisters) {
  PcxPicture picture = Planar(640, 480, 640, 480);
  for (int i = 0; i < 48; ++i) picture.header.headerPalette[i] = std::uint8_t(i * 5 + 3);
  MountPicture("BILD.PCX", fixtures::MakePcxFile(picture));
  ASSERT_FALSE(Show("BILD.PCX").stopped);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(platform::AttributeController().registers[i], i);
    platform::DacColour expected{std::uint8_t((i * 15 + 3) >> 2), std::uint8_t((i * 15 + 8) >> 2),
                                 std::uint8_t((i * 15 + 13) >> 2)};
    EXPECT_EQ(platform::Dac().colours[i], expected);
  }
  EXPECT_EQ(platform::AttributeController().registers[platform::kAttrOverscan], 0);
  // The last plane written leaves the map mask at plane 3.
  EXPECT_EQ(platform::MapMask(), 0x08);
}

TEST_F(FullScreenPcxTest, Version3KeepsTheLibraryDefaultColours) {
  std::int16_t driver = platform::kVgaDriver, mode = platform::kVgaHi;
  platform::InitGraph(driver, mode, "");
  platform::DacTable defaults = platform::Dac().colours;
  auto attributes = platform::AttributeController().registers;
  platform::ResetMachine(platform::MachineConfig{});

  PcxPicture picture = Planar(640, 480, 640, 480);
  picture.header.version = 3;
  MountPicture("BILD.PCX", fixtures::MakePcxFile(picture));
  ASSERT_FALSE(Show("BILD.PCX").stopped);
  EXPECT_EQ(platform::Dac().colours, defaults);
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(platform::AttributeController().registers[i], attributes[i]);
}

std::array<std::uint8_t, 768> RampPalette() {
  std::array<std::uint8_t, 768> palette{};
  for (int i = 0; i < 768; ++i) palette[i] = std::uint8_t(255 - i / 3);
  return palette;
}

TEST_F(FullScreenPcxTest, Linear256WithMarkerLoadsTheFilePaletteThen16ColoursAgain) {
  MountPicture("BILD256.PCX",
               fixtures::MakePcxFile(fixtures::Linear256Picture(320, 200, Stripes, RampPalette())));
  ASSERT_FALSE(Show("BILD256.PCX").stopped);
  for (int i = 0; i < 256; ++i) {
    std::uint8_t v = std::uint8_t((255 - i) >> 2);
    ASSERT_EQ(platform::Dac().colours[i], (platform::DacColour{v, v, v})) << i;
  }

  PcxPicture sixteen = Planar(640, 480, 640, 480);
  MountPicture("BILD16.PCX", fixtures::MakePcxFile(sixteen));
  ASSERT_FALSE(Show("BILD16.PCX").stopped);
  EXPECT_EQ(platform::CurrentDisplay(), DisplayKind::Planar640x480);
  EXPECT_EQ(platform::Dac().colours[12], (platform::DacColour{63, 21, 21}));
}

TEST_F(FullScreenPcxTest, Linear256WithoutMarkerKeepsTheMode13hDefaults) {
  // A picture with a palette first, so that a leftover table would show.
  MountPicture("A.PCX",
               fixtures::MakePcxFile(fixtures::Linear256Picture(320, 200, Stripes, RampPalette())));
  ASSERT_FALSE(Show("A.PCX").stopped);
  MountPicture("B.PCX",
               fixtures::MakePcxFile(fixtures::Linear256Picture(320, 200, Stripes, std::nullopt)));
  ASSERT_FALSE(Show("B.PCX").stopped);
  EXPECT_EQ(platform::Dac().colours, platform::StandardDacTable());
}

// Watches the frames while a picture is drawn: no frame may show part of the picture.
class FrameWatcher : public platform::HostLink {
 public:
  platform::Ticks Poll(platform::Ticks now) override {
    platform::Frame frame;
    platform::RenderFrame(frame);
    frames.push_back(std::move(frame));
    return now + 300;
  }
  std::vector<platform::Frame> frames;
};

TEST_F(FullScreenPcxTest, PictureAppearsAtOnce) {
  PcxPicture picture = fixtures::Planar16Picture(640, 480, 640, 480, [](int, int) { return 15; });
  MountPicture("WEISS.PCX", fixtures::MakePcxFile(picture));
  FrameWatcher watcher;
  platform::SetHostLink(&watcher);
  Stop stop = Show("WEISS.PCX");
  platform::SetHostLink(nullptr);
  ASSERT_FALSE(stop.stopped);
  ASSERT_GT(watcher.frames.size(), 5u);
  int partial = 0;
  for (const platform::Frame& frame : watcher.frames) {
    if (frame.width != 640 || frame.height != 480) continue;
    bool topWhite = frame.pixels[10 * 640 + 5] != 0;
    bool bottomWhite = frame.pixels[470 * 640 + 5] != 0;
    if (topWhite && !bottomWhite) ++partial;
  }
  EXPECT_EQ(partial, 0);
  platform::Frame last;
  platform::RenderFrame(last);
  EXPECT_EQ(last.pixels[470 * 640 + 5], 0xFFFFFFu);
}

TEST_F(FullScreenPcxTest, NameWithoutDotGetsPcxExtension) {
  MountPicture("BILD.PCX", fixtures::MakePcxFile(Planar(640, 480, 640, 480)));
  EXPECT_FALSE(Show("bild").stopped);
  Stop missing = Show("NICHTDA");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.output, "Lesefehler in Datei: NICHTDA.PCX\n");
}

TEST_F(FullScreenPcxTest, DotInDirectoryPartKeepsTheName) {
  Stop stop = Show("BILDER.ALT\\BILD");
  EXPECT_EQ(stop.exitCode, 1);
  EXPECT_EQ(stop.output, "Lesefehler in Datei: BILDER.ALT\\BILD\n");
}

TEST_F(FullScreenPcxTest, ShortHeaderIsRuntimeError100) {
  MountPicture("KURZ.PCX", Bytes(100, 0));
  Stop stop = Show("KURZ.PCX");
  EXPECT_EQ(stop.exitCode, 100);
  EXPECT_NE(stop.output.find("Runtime error 100"), std::string::npos);
}

TEST_F(FullScreenPcxTest, Linear256TooShortForItsPaletteIsRuntimeError100) {
  MountPicture("KLEIN.PCX",
               fixtures::MakePcxFile(fixtures::Linear256Picture(4, 4, Stripes, std::nullopt)));
  Stop stop = Show("KLEIN.PCX");
  EXPECT_EQ(stop.exitCode, 100);
  EXPECT_NE(stop.output.find("Runtime error 100"), std::string::npos);
}

TEST_F(FullScreenPcxTest, RunByteC0StoresNothing) {
  PcxPicture picture = Planar(640, 4, 640, 480);
  Bytes file = fixtures::PcxHeaderBytes(picture.header);
  // Line 0 all colour 15 with C0h runs (and the byte they swallow) in between; line 1 black.
  for (int run = 0; run < 8; ++run) {
    file.insert(file.end(), {0xC0, 0x00, 0xC0 + 40, 0xFF});
  }
  file.insert(file.end(), {0xC0 + 63, 0x00, 0xC0 + 63, 0x00, 0xC0 + 63, 0x00, 0xC0 + 63, 0x00,
                           0xC0 + 63, 0x00, 0xC0 + 5, 0x00});
  MountPicture("RUN.PCX", file);
  ASSERT_FALSE(Show("RUN.PCX").stopped);
  for (int x = 0; x < 640; x += 7) {
    ASSERT_EQ(PlanarPixel(x, 2, 80), 15) << x;
    ASSERT_EQ(PlanarPixel(x, 3, 80), 0) << x;
  }
}

TEST_F(FullScreenPcxTest, EarlyEndLeavesTheRestBlack) {
  PcxPicture picture = Planar(640, 480, 640, 480);
  picture.scanLines.resize(100);
  MountPicture("HALB.PCX", fixtures::MakePcxFile(picture));
  ASSERT_FALSE(Show("HALB.PCX").stopped);
  EXPECT_EQ(PlanarPixel(45, 101, 80), Stripes(45, 99));
  for (int row = 102; row < 480; row += 13) EXPECT_EQ(PlanarPixel(45, row, 80), 0) << row;
}

TEST_F(FullScreenPcxTest, WidePlanarLinesAreCutNarrowOnesStandLeft) {
  PcxPicture wide = fixtures::Planar16Picture(800, 20, 640, 480, Stripes);
  MountPicture("BREIT.PCX", fixtures::MakePcxFile(wide));
  ASSERT_FALSE(Show("BREIT.PCX").stopped);
  EXPECT_EQ(PlanarPixel(639, 5, 80), Stripes(639, 3));
  EXPECT_EQ(PlanarPixel(0, 6, 80), Stripes(0, 4));  // the cut part did not spill into row 6

  PcxPicture narrow = fixtures::Planar16Picture(160, 20, 640, 480, [](int, int) { return 9; });
  MountPicture("SCHMAL.PCX", fixtures::MakePcxFile(narrow));
  ASSERT_FALSE(Show("SCHMAL.PCX").stopped);
  EXPECT_EQ(PlanarPixel(159, 5, 80), 9);
  EXPECT_EQ(PlanarPixel(160, 5, 80), 0);
}

struct RefusedCase {
  const char* name;
  std::uint8_t nPlanes;
  std::uint16_t bytesPerLine;
};

class RefusedHeaders : public FullScreenPcxTest,
                       public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedHeaders, StopWithTheFileMessage) {
  PcxPicture picture = Planar(640, 4, 640, 480);
  picture.header.nPlanes = GetParam().nPlanes;
  picture.header.bytesPerLine = GetParam().bytesPerLine;
  Bytes file = fixtures::MakePcxFile(picture);
  file.resize(file.size() + 20000, 0xFF);
  MountPicture("DEFEKT.PCX", file);
  Stop stop = Show("DEFEKT.PCX");
  EXPECT_EQ(stop.exitCode, 1);
  EXPECT_EQ(stop.output, "Fehler in Datei DEFEKT.PCX\n");
}

INSTANTIATE_TEST_SUITE_P(UnsafeLines, RefusedHeaders,
                         ::testing::Values(RefusedCase{"NoPlanes", 0, 80},
                                           RefusedCase{"NoBytesPerLine", 4, 0},
                                           RefusedCase{"LineOver4034", 1, 4035},
                                           RefusedCase{"FourPlanesOver", 4, 1009},
                                           RefusedCase{"ProductWrapsTo64", 4, 16400},
                                           RefusedCase{"BytesPerLine32768", 1, 32768}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two planes of 2,017 bytes: 4,034 bytes a line, the longest the line buffer takes. The data
// (0Fh bytes) fill three lines; each shows its first 80 bytes of both planes (colour 3 in the
// right half of every byte), from screen row 2 on.
TEST_F(FullScreenPcxTest, LargestSafeLineIsShown) {
  PcxPicture picture = Planar(640, 4, 640, 480);
  picture.header.nPlanes = 2;
  picture.header.bytesPerLine = 2017;
  Bytes file = fixtures::PcxHeaderBytes(picture.header);
  for (int run = 0; run < 200; ++run) file.insert(file.end(), {0xFF, 0x0F});
  MountPicture("GROSS.PCX", file);
  const Stop stop = Show("GROSS.PCX");
  ASSERT_FALSE(stop.stopped) << stop.output;
  for (int row = 0; row < 7; ++row) {
    const bool shown = row >= 2 && row <= 4;
    for (int x = 0; x < 640; x += 3) {
      ASSERT_EQ(PlanarPixel(x, row, 80), shown && x % 8 >= 4 ? 3 : 0) << x << ", " << row;
    }
  }
}

TEST_F(FullScreenPcxTest, ShortLinesWithLongRunsStayInTheBuffer) {
  PcxPicture picture;
  picture.header.version = 3;
  picture.header.bitsPerPixel = 8;
  picture.header.nPlanes = 1;
  picture.header.bytesPerLine = 1;
  picture.header.xmax = 7;
  Bytes file = fixtures::PcxHeaderBytes(picture.header);
  for (int run = 0; run < 600; ++run) file.insert(file.end(), {0xFF, 0x55});
  MountPicture("LANG.PCX", file);
  const std::uint32_t freeBefore = platform::MaxAvail();
  const Stop stop = Show("LANG.PCX");
  ASSERT_FALSE(stop.stopped) << stop.output;
  EXPECT_EQ(platform::MaxAvail(), freeBefore);
  // Every run completes a line of one byte (55h in every plane), rows 1 to 479 on screen; the
  // rest of each row stays black.
  for (int row = 1; row < 480; ++row) {
    for (int x = 0; x < 16; ++x) ASSERT_EQ(PlanarPixel(x, row, 80), x < 8 && x % 2 ? 15 : 0);
  }
  for (int x = 0; x < 8; ++x) EXPECT_EQ(PlanarPixel(x, 0, 80), 0);
}

// The DAC traffic of one picture: "w3C7 05" a write, "r3C9 2A" a read, "blank" a status read
// that found bit 0 set (reads that found it clear are not listed).
struct DacTrace {
  std::vector<std::string> events;
  std::uint8_t (*read[4])(std::uint16_t) = {};
  void (*write[4])(std::uint16_t, std::uint8_t) = {};
};
DacTrace dacTrace;

int TraceSlot(std::uint16_t port) { return port == 0x3DA ? 3 : port - 0x3C7; }

std::string PortEvent(char kind, std::uint16_t port, std::uint8_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%c%X %02X", kind, port, value);
  return text;
}

std::uint8_t TracedDacRead(std::uint16_t port) {
  std::uint8_t value = dacTrace.read[TraceSlot(port)](port);
  if (port != 0x3DA) {
    dacTrace.events.push_back(PortEvent('r', port, value));
  } else if (value & 1) {
    dacTrace.events.push_back("blank");
  }
  return value;
}

void TracedDacWrite(std::uint16_t port, std::uint8_t value) {
  dacTrace.events.push_back(PortEvent('w', port, value));
  dacTrace.write[TraceSlot(port)](port, value);
}

void TraceDacPorts() {
  dacTrace = DacTrace{};
  for (std::uint16_t port : {0x3C7, 0x3C8, 0x3C9, 0x3DA}) {
    dacTrace.read[TraceSlot(port)] = platform::PortReader(port);
    dacTrace.write[TraceSlot(port)] = platform::PortWriter(port);
    platform::ClaimPorts(port, port, {TracedDacRead, TracedDacWrite});
  }
}

TEST_F(FullScreenPcxTest, DacColoursAreKeptBlackThroughTheirPortsAndRestored) {
  PcxPicture picture = Planar(640, 8, 640, 480);
  for (int i = 0; i < 48; ++i) picture.header.headerPalette[i] = std::uint8_t(255 - 5 * i);
  MountPicture("BILD.PCX", fixtures::MakePcxFile(picture));
  TraceDacPorts();
  ASSERT_FALSE(Show("BILD.PCX").stopped);
  // Each colour is read through 3C7h/3C9h and set black through 3C8h/3C9h, the blue written only
  // once the display blanks; after the picture the same values go back the same way.
  std::vector<std::string> expected;
  for (int i = 0; i < 16; ++i) {
    expected.push_back(PortEvent('w', 0x3C7, std::uint8_t(i)));
    for (int c = 0; c < 3; ++c) {
      expected.push_back(PortEvent('r', 0x3C9, std::uint8_t((255 - 5 * (3 * i + c)) >> 2)));
    }
    expected.insert(expected.end(),
                    {PortEvent('w', 0x3C8, std::uint8_t(i)), PortEvent('w', 0x3C9, 0),
                     PortEvent('w', 0x3C9, 0), "blank", PortEvent('w', 0x3C9, 0)});
  }
  for (int i = 0; i < 16; ++i) {
    auto value = [i](int c) { return std::uint8_t((255 - 5 * (3 * i + c)) >> 2); };
    expected.insert(expected.end(),
                    {PortEvent('w', 0x3C8, std::uint8_t(i)), PortEvent('w', 0x3C9, value(0)),
                     PortEvent('w', 0x3C9, value(1)), "blank", PortEvent('w', 0x3C9, value(2))});
  }
  EXPECT_EQ(dacTrace.events, expected);
}

}  // namespace
