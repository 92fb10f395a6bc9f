// The full-screen PCX display: the menu background and the pictures of kind p.
//
// ShowFullScreenPcx reads the 128-byte header (and, for a 256-colour picture, the palette after
// the 0Ch marker at the end of the file), opens 640×480 16-colour graphics, loads the picture's
// palette, and switches to another BIOS mode where the header asks for one. It then blacks out
// the first 16 DAC colours, decodes the run-length data through a 4096-byte read buffer into a
// heap line buffer, copies each completed scan line straight into video memory, and restores the
// 16 colours so that the picture appears at once.
//
// Scan lines land one row low in the 256-colour and one-plane copies (the first on row 1) and two
// rows low in the planar copy (the first on row 2). Headers whose scan line would not fit the
// line buffer are refused with the data-file message before anything is drawn; nothing is ever
// stored past the line buffer's end.

#include "pictures/full_screen_pcx.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "pictures/pcx_header.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/runtime/byte_moves.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/dos_files.h"
#include "platform/runtime/graph.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/runtime.h"

namespace pictures {
namespace {

using namespace platform;

constexpr std::uint16_t kBufferBytes = kFullScreenBufferBytes;
constexpr std::uint16_t kPaletteBytes = kPcxPaletteBytes;
constexpr std::uint8_t kPaletteMarker = kPcxPaletteMarker;
constexpr std::uint16_t kVideoSegment = 0xA000;

struct FullScreenPcxState {
  String255 name;
  PcxHeader header;
  bool is256Colour = false;
  bool palette256Read = false;  // this picture carried the 0Ch marker
  std::array<std::uint8_t, kPaletteBytes> palette256{};
  std::uint16_t pictureWidth = 0, pictureHeight = 0, scanLineBytes = 0;
  std::uint16_t rowLimit = 480;
  std::uint16_t screenRowBytes = 80;  // planar modes: 80 at 640 pixels, 40 at 320
  std::array<std::array<std::uint8_t, 3>, 16> savedDac{};
  File file;
  std::int32_t fileSize = 0;
  std::array<std::uint8_t, kBufferBytes> readBuffer{};
  std::uint8_t* lineBuffer = nullptr;
};

FullScreenPcxState state;

[[noreturn]] void FileFault(std::string_view message) {
  ClrScr();
  WriteLn(message + state.name);
  Halt(1);
}

void CloseUnchecked() {
  IoChecksOff unchecked;
  Close(state.file);
  IOResult();
}

void VideoBios(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
               void* pointer = nullptr) {
  Registers regs;
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.pointer = pointer;
  Intr(0x10, regs);
}

void SetBiosMode(std::uint8_t mode) { VideoBios(mode); }

void ReadPictureHeader() {
  int result;
  {
    IoChecksOff unchecked;
    Assign(state.file, state.name);
    Reset(state.file, 1);
    result = IOResult();
  }
  if (result != 0) FileFault("Lesefehler in Datei: ");
  std::array<std::uint8_t, kPcxHeaderBytes> block;
  BlockRead(state.file, block.data(), kPcxHeaderBytes);
  state.header = ReadPcxHeader(block.data());
  state.is256Colour = IsFullScreen256Colour(state.header);
  state.palette256Read = false;
  if (state.is256Colour) {
    Seek(state.file, FileSize(state.file) - (kPaletteBytes + 1));
    std::uint8_t marker = 0;
    BlockRead(state.file, &marker, 1);
    if (marker == kPaletteMarker) {
      BlockRead(state.file, state.palette256.data(), kPaletteBytes);
      state.palette256Read = true;
    }
  }
  Close(state.file);
  state.pictureWidth = state.header.Width();
  state.pictureHeight = state.header.Height();
  state.scanLineBytes = std::uint16_t(state.header.nPlanes * state.header.bytesPerLine);
  if (!FullScreenLineFits(state.header)) FileFault("Fehler in Datei ");
}

// A 256-colour picture without the marker keeps the palette of the mode set (mode 13h's default).
void SetPicturePalette() {
  if (state.is256Colour) {
    if (!state.palette256Read) return;
    std::array<std::uint8_t, kPaletteBytes> dac;
    for (int i = 0; i < kPaletteBytes; ++i) dac[i] = state.palette256[i] >> 2;
    VideoBios(0x1012, 0, 256, dac.data());
    return;
  }
  std::array<std::uint8_t, 17> registers{};
  for (int i = 0; i < 16; ++i) registers[i] = std::uint8_t(i);
  VideoBios(0x1002, 0, 0, registers.data());
  std::array<std::uint8_t, 48> dac;
  for (int i = 0; i < 48; ++i) dac[i] = state.header.palette[i] >> 2;
  VideoBios(0x1012, 0, 16, dac.data());
}

// The mode of step 3 stays unless the header asks for another; a mode set resets the palette,
// so the picture's is loaded again (none for two colours).
void ChooseMode() {
  const FullScreenMode mode = FullScreenModeOf(state.header);
  if (mode.biosMode == kFullScreenLibraryMode) return;
  state.rowLimit = mode.rows;
  state.screenRowBytes = std::uint16_t(mode.width / 8);
  SetBiosMode(mode.biosMode);
  if (mode.biosMode != kFullScreenTwoColourMode && state.header.version == 5) SetPicturePalette();
}

void GetDacColour(std::uint8_t i, std::array<std::uint8_t, 3>& colour) {
  PortOut(0x3C7, i);
  for (std::uint8_t& c : colour) c = PortIn(0x3C9);
}

void SetDacColour(std::uint8_t i, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  PortOut(0x3C8, i);
  PortOut(0x3C9, red);
  PortOut(0x3C9, green);
  PollPortUntil(0x3DA, 0x01, 0x01);
  PortOut(0x3C9, blue);
}

void OpenPictureData() {
  int result;
  {
    IoChecksOff unchecked;
    Reset(state.file, 1);
    result = IOResult();
  }
  if (result != 0) {
    CloseUnchecked();
    FileFault("Fehler in Datei ");
  }
  state.fileSize = FileSize(state.file);
  state.readBuffer.fill(0);
}

// Fills the read buffer from the file position of byte `taking` (from 1) of the picture data;
// a short read at the end of the file leaves the rest of the buffer as it was.
void RefillReadBuffer(std::int32_t taking) {
  Seek(state.file, taking + (kPcxHeaderBytes - 1));
  int result;
  {
    IoChecksOff unchecked;
    std::uint32_t done = 0;
    BlockRead(state.file, state.readBuffer.data(), kBufferBytes, done);
    result = IOResult();
  }
  if (result != 0) {
    CloseUnchecked();
    FileFault("Fehler beim Lesen der Datei ");
  }
}

// Line n (from 1) of the picture to the screen.
void WriteScanLine(std::uint16_t n) {
  if (state.is256Colour) {
    state.pictureWidth = std::min<std::uint16_t>(state.pictureWidth, 320);
    MoveToMem(kVideoSegment, std::uint16_t(320 * n), state.lineBuffer, state.pictureWidth);
  } else if (state.header.nPlanes == 1) {
    state.pictureWidth = std::min<std::uint16_t>(state.pictureWidth, 640);
    MoveToMem(kVideoSegment, std::uint16_t(80 * n), state.lineBuffer, state.pictureWidth >> 3);
  } else {
    auto rowBytes = std::int16_t(state.screenRowBytes);
    auto k = std::uint16_t(std::min(std::int16_t(state.header.bytesPerLine), rowBytes));
    for (int p = 0; p < state.header.nPlanes; ++p) {
      PortOut(0x3C4, 2);
      PortOut(0x3C5, std::uint8_t(p < 8 ? 1u << p : 0u));
      MoveToMem(kVideoSegment, std::uint16_t((n + 1) * state.screenRowBytes),
                state.lineBuffer + p * state.header.bytesPerLine, k);
    }
  }
}

// Line n (from 1) is complete: to the screen with it, and the overshoot of its last run to the
// front of the line buffer.
void CompleteScanLine(std::uint16_t n, std::ptrdiff_t& linePos) {
  WriteScanLine(n);
  const std::ptrdiff_t beyond = linePos - state.scanLineBytes;
  std::memmove(state.lineBuffer, state.lineBuffer + state.scanLineBytes, beyond);
  linePos = beyond;
}

// A byte of C0h + n stores n copies of the byte after it (as far as the line buffer reaches), any
// other byte stands for itself. The codes that end before the line, the read buffer and the data
// do are decoded at once by DecodePcxWithin: between them nothing but storing can happen (the
// line buffer's spare room takes its overshoot). The code that reaches one of those ends is
// taken on its own; a literal then takes the literals that follow it as far as the line and the
// data allow. The counters are locals, which the line buffer's bytes cannot alias; the end of the
// data is kept as a position in the read buffer, which moves back with every refill.
void DecodeToScreen() {
  const std::uint16_t lineLimit = std::min(state.pictureHeight, state.rowLimit);
  const std::ptrdiff_t dataBytes = state.fileSize - kPcxHeaderBytes;
  const std::ptrdiff_t scanLineBytes = state.scanLineBytes;
  std::uint8_t* const line = state.lineBuffer;
  const std::uint8_t* const buffer = state.readBuffer.data();
  std::ptrdiff_t readPos = kBufferBytes, dataEnd = kBufferBytes + dataBytes, linePos = 0;
  std::uint16_t linesDone = 0;
  const auto NextPictureByte = [&] {
    if (readPos >= kBufferBytes) {
      RefillReadBuffer(std::int32_t(dataBytes - dataEnd + readPos + 1));
      dataEnd -= readPos;
      readPos = 0;
    }
    return buffer[readPos++];
  };
  do {
    if (linesDone < lineLimit) {
      std::uint8_t* target = line + linePos;
      readPos = DecodePcxWithin(target, line + scanLineBytes, buffer + readPos,
                                buffer + std::min<std::ptrdiff_t>(kBufferBytes, dataEnd)) -
                buffer;
      linePos = target - line;
      if (readPos >= dataEnd) break;
    }
    const std::uint8_t code = NextPictureByte();
    if (code >= 0xC0) {
      const std::uint8_t value = NextPictureByte();
      const std::ptrdiff_t stored = std::min<std::ptrdiff_t>(code - 0xC0, kBufferBytes - linePos);
      FillChar(line + linePos, stored, value);
      linePos += stored;
    } else if (linePos < kBufferBytes) {
      line[linePos++] = code;
      const std::ptrdiff_t room = std::min(
          std::min<std::ptrdiff_t>(kBufferBytes, dataEnd) - readPos, scanLineBytes - linePos);
      if (linesDone < lineLimit && room > 0) {
        const std::ptrdiff_t moved = MoveLiterals(line + linePos, buffer + readPos, room);
        readPos += moved;
        linePos += moved;
      }
    }
    if (linePos >= scanLineBytes) CompleteScanLine(++linesDone, linePos);
  } while (readPos < dataEnd && linesDone < lineLimit);
}

}  // namespace

String255 FullScreenPcxName(const String255& fileName) {
  String255 name = fileName;
  if (Pos('.', name) == 0) name += ".PCX";
  return name;
}

void ShowFullScreenPcx(const String255& fileName) {
  state.name = FullScreenPcxName(fileName);
  ReadPictureHeader();
  state.rowLimit = 480;
  state.screenRowBytes = 80;
  std::int16_t driver = kVgaDriver, mode = kVgaHi;
  InitGraph(driver, mode, "");
  if (state.header.version == 5) SetPicturePalette();
  ChooseMode();
  OpenPictureData();
  for (std::uint8_t i = 0; i < 16; ++i) {
    GetDacColour(i, state.savedDac[i]);
    SetDacColour(i, 0, 0, 0);
  }
  state.lineBuffer = static_cast<std::uint8_t*>(GetMem(kBufferBytes));
  DecodeToScreen();
  FreeMem(state.lineBuffer, kBufferBytes);
  state.lineBuffer = nullptr;
  Close(state.file);
  for (std::uint8_t i = 0; i < 16; ++i) {
    SetDacColour(i, state.savedDac[i][0], state.savedDac[i][1], state.savedDac[i][2]);
  }
}

void ResetFullScreenPcx() { state = FullScreenPcxState{}; }

}  // namespace pictures
