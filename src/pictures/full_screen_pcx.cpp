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
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/pc/interrupts.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/dos_files.h"
#include "platform/runtime/graph.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/runtime.h"

namespace pictures {
namespace {

using namespace platform;

constexpr std::uint16_t kHeaderBytes = 128;
constexpr std::uint16_t kBufferBytes = 4096;
// The last run of a line can pass the line's end by 62 bytes; beyond this the line buffer would
// overflow.
constexpr std::uint32_t kMaxScanLineBytes = kBufferBytes - 62;
constexpr std::uint16_t kPaletteBytes = 768;
constexpr std::uint8_t kPaletteMarker = 0x0C;
constexpr std::uint16_t kVideoSegment = 0xA000;

struct FullScreenPcxState {
  String255 name;
  std::array<std::uint8_t, kHeaderBytes> header{};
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
  std::uint16_t readPos = kBufferBytes;
  std::int32_t bytesConsumed = 0;
  std::uint8_t* lineBuffer = nullptr;
  std::uint16_t linePos = 0;
  std::uint16_t linesDone = 0;
};

FullScreenPcxState state;

std::uint16_t HeaderWord(int offset) {
  return std::uint16_t(state.header[offset] | (state.header[offset + 1] << 8));
}
std::uint8_t Version() { return state.header[1]; }
std::uint8_t BitsPerPixel() { return state.header[3]; }
std::uint16_t HRes() { return HeaderWord(12); }
std::uint16_t VRes() { return HeaderWord(14); }
const std::uint8_t* HeaderPalette() { return state.header.data() + 16; }
std::uint8_t NPlanes() { return state.header[65]; }
std::uint16_t BytesPerLine() { return HeaderWord(66); }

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

// A line of NPlanes × BytesPerLine bytes (counted without 16-bit wrap) must leave room for the
// overshoot of its last run, and must hold at least one byte.
bool HeaderFitsBuffers() {
  std::uint32_t trueScanLineBytes = std::uint32_t(NPlanes()) * BytesPerLine();
  return trueScanLineBytes > 0 && trueScanLineBytes <= kMaxScanLineBytes && BytesPerLine() < 0x8000;
}

void ReadPictureHeader() {
  int result;
  {
    IoChecksOff unchecked;
    Assign(state.file, state.name);
    Reset(state.file, 1);
    result = IOResult();
  }
  if (result != 0) FileFault("Lesefehler in Datei: ");
  BlockRead(state.file, state.header.data(), kHeaderBytes);
  state.is256Colour = NPlanes() == 1 && Version() == 5 && BitsPerPixel() == 8;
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
  state.pictureWidth = std::uint16_t(HeaderWord(8) - HeaderWord(4) + 1);
  state.pictureHeight = std::uint16_t(HeaderWord(10) - HeaderWord(6) + 1);
  state.scanLineBytes = std::uint16_t(NPlanes() * BytesPerLine());
  if (!HeaderFitsBuffers()) FileFault("Fehler in Datei ");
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
  for (int i = 0; i < 48; ++i) dac[i] = HeaderPalette()[i] >> 2;
  VideoBios(0x1012, 0, 16, dac.data());
}

void ChooseMode() {
  bool version5 = Version() == 5;
  if (NPlanes() == 1 && BitsPerPixel() == 1) {
    SetBiosMode(0x11);
  } else if (HRes() == 640 && VRes() <= 350 && NPlanes() == 4) {
    state.rowLimit = 350;
    SetBiosMode(0x10);
    if (version5) SetPicturePalette();
  } else if (HRes() == 320 && VRes() == 200 && NPlanes() == 4) {
    state.rowLimit = 200;
    state.screenRowBytes = 40;
    SetBiosMode(0x0D);
    if (version5) SetPicturePalette();
  } else if (state.is256Colour) {
    state.rowLimit = 200;
    SetBiosMode(0x13);
    SetPicturePalette();
  }
}

void GetDacColour(std::uint8_t i, std::array<std::uint8_t, 3>& colour) {
  PortOut(0x3C7, i);
  for (std::uint8_t& c : colour) c = PortIn(0x3C9);
}

void SetDacColour(std::uint8_t i, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  PortOut(0x3C8, i);
  PortOut(0x3C9, red);
  PortOut(0x3C9, green);
  while (!(PortIn(0x3DA) & 1)) {
  }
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
  state.readPos = kBufferBytes;
  state.linePos = 0;
  state.linesDone = 0;
  state.bytesConsumed = 0;
}

// Fills the read buffer from the file position of the byte being taken (the data start at
// offset 128); a short read at the end of the file leaves the rest of the buffer as it was.
void RefillReadBuffer() {
  Seek(state.file, state.bytesConsumed + (kHeaderBytes - 1));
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
  state.readPos = 0;
}

// Line n (from 1) of the picture to the screen.
void WriteScanLine(std::uint16_t n) {
  if (state.is256Colour) {
    state.pictureWidth = std::min<std::uint16_t>(state.pictureWidth, 320);
    MoveToMem(kVideoSegment, std::uint16_t(320 * n), state.lineBuffer, state.pictureWidth);
  } else if (NPlanes() == 1) {
    state.pictureWidth = std::min<std::uint16_t>(state.pictureWidth, 640);
    MoveToMem(kVideoSegment, std::uint16_t(80 * n), state.lineBuffer, state.pictureWidth >> 3);
  } else {
    auto rowBytes = std::int16_t(state.screenRowBytes);
    auto k = std::uint16_t(std::min(std::int16_t(BytesPerLine()), rowBytes));
    for (int p = 0; p < NPlanes(); ++p) {
      PortOut(0x3C4, 2);
      PortOut(0x3C5, std::uint8_t(p < 8 ? 1u << p : 0u));
      MoveToMem(kVideoSegment, std::uint16_t((n + 1) * state.screenRowBytes),
                state.lineBuffer + p * BytesPerLine(), k);
    }
  }
}

// Stores `count` (0 … 63) copies of `value` at `target`, eight at a time: the line buffer has room
// for the last group's overshoot, and the bytes past a run are not yet part of the line (they are
// written again before they are used).
void StoreRun(std::uint8_t* target, std::uint8_t value, int count) {
  const std::uint64_t eight = value * 0x0101010101010101u;
  std::memcpy(target, &eight, 8);
  for (int i = 8; i < count; i += 8) std::memcpy(target + i, &eight, 8);
}

// How many of the eight bytes read from `in`, in order, come before the first that starts a run
// (both top bits set): 8 when none does.
int LeadingLiterals(std::uint64_t eight) {
  const std::uint64_t runStarts = eight & (eight << 1) & 0x8080808080808080u;
  if constexpr (std::endian::native == std::endian::little) return std::countr_zero(runStarts) / 8;
  return std::countl_zero(runStarts) / 8;
}

// Decodes the tokens (a literal byte, or a run's count and value) from `in` while a whole token
// lies before `inEnd` and what it stores ends before `outEnd`: between such tokens nothing but
// storing can happen (no refill, no completed line, no end of the data). Returns where it
// stopped; `out` moves on with the stored bytes. Literals go up to eight at once: all eight are
// stored, and the bytes past the literals are written again before they are part of the line.
const std::uint8_t* DecodeWithinLine(const std::uint8_t* in, const std::uint8_t* inEnd,
                                     std::uint8_t*& out, const std::uint8_t* outEnd) {
  while (inEnd - in >= 2) {
    const std::uint8_t b = in[0];
    if (b < 0xC0) {
      const std::ptrdiff_t room = std::min(inEnd - in, outEnd - out) - 1;
      if (room < 1) break;
      std::ptrdiff_t literals = 1;
      if (inEnd - in >= 8) {
        std::uint64_t eight;
        std::memcpy(&eight, in, 8);
        std::memcpy(out, &eight, 8);
        literals = std::min<std::ptrdiff_t>(LeadingLiterals(eight), room);
      } else {
        *out = b;
      }
      in += literals;
      out += literals;
      continue;
    }
    const int count = b - 0xC0;
    if (outEnd - out <= count) break;
    StoreRun(out, in[1], count);
    out += count;
    in += 2;
  }
  return in;
}

// The decoding loop with its counters in locals (the line buffer's bytes could otherwise alias
// them). bytesConsumed is kept as the read position plus the bytes of the buffers read before,
// so that taking a byte is one increment and the end of the data is a read position. Most
// tokens go through DecodeWithinLine; the one that ends a line, needs a refill or meets the end
// of the data is taken here.
void DecodeToScreen() {
  const std::uint16_t lineLimit = std::min(state.pictureHeight, state.rowLimit);
  const std::uint16_t scanLineBytes = state.scanLineBytes;
  std::uint8_t* const line = state.lineBuffer;
  const std::uint8_t* const buffer = state.readBuffer.data();
  std::ptrdiff_t readPos = state.readPos;
  std::ptrdiff_t bufferStart = state.bytesConsumed - readPos;  // bytes before the read buffer's
  std::ptrdiff_t endPos = state.fileSize - kHeaderBytes - bufferStart;  // end of the data
  // Where a token must end at the latest to be taken by DecodeWithinLine: the buffer's or the
  // data's end.
  std::ptrdiff_t stretchEnd = std::min<std::ptrdiff_t>(kBufferBytes, endPos);
  std::uint16_t linePos = state.linePos;
  std::uint16_t linesDone = state.linesDone;
  const auto NextPictureByte = [&] {
    if (readPos >= kBufferBytes) {
      state.bytesConsumed = std::int32_t(bufferStart + readPos + 1);
      RefillReadBuffer();
      bufferStart += readPos;
      endPos -= readPos;
      stretchEnd = std::min<std::ptrdiff_t>(kBufferBytes, endPos);
      readPos = 0;
    }
    return buffer[readPos++];
  };
  do {
    if (linesDone < lineLimit && linePos < scanLineBytes && readPos < stretchEnd) {
      std::uint8_t* out = line + linePos;
      readPos = DecodeWithinLine(buffer + readPos, buffer + stretchEnd, out, line + scanLineBytes) -
                buffer;
      linePos = std::uint16_t(out - line);
      if (readPos >= endPos) break;
    }
    // While a run's two bytes are both in the read buffer, no refill can come between them.
    const bool inBuffer = readPos <= kBufferBytes - 2;
    const std::uint8_t b = inBuffer ? buffer[readPos++] : NextPictureByte();
    if (b >= 0xC0) {
      // A count of 0 stores nothing.
      const std::uint8_t value = inBuffer ? buffer[readPos++] : NextPictureByte();
      const int count = b - 0xC0;
      if (linePos <= kBufferBytes - 64) {
        StoreRun(line + linePos, value, count);
        linePos = std::uint16_t(linePos + count);
      } else {
        // A line shorter than 63 bytes lets the overshoot of long runs pile up; what would pass
        // the buffer's end is dropped.
        const int stored = std::min(count, kBufferBytes - linePos);
        std::fill_n(line + linePos, stored, value);
        linePos = std::uint16_t(linePos + stored);
      }
    } else if (linePos < kBufferBytes) {
      line[linePos++] = b;
    }
    if (linePos >= scanLineBytes) {
      ++linesDone;
      WriteScanLine(linesDone);
      const auto beyond = std::uint16_t(linePos - scanLineBytes);
      std::memmove(line, line + scanLineBytes, beyond);
      linePos = beyond;
    }
  } while (readPos < endPos && linesDone < lineLimit);
  state.readPos = std::uint16_t(readPos);
  state.bytesConsumed = std::int32_t(bufferStart + readPos);
  state.linePos = linePos;
  state.linesDone = linesDone;
}

}  // namespace

void ShowFullScreenPcx(const String255& fileName) {
  state.name = fileName;
  if (Pos('.', state.name) == 0) state.name += ".PCX";
  ReadPictureHeader();
  state.rowLimit = 480;
  state.screenRowBytes = 80;
  std::int16_t driver = kVgaDriver, mode = kVgaHi;
  InitGraph(driver, mode, "");
  if (Version() == 5) SetPicturePalette();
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

}  // namespace pictures
