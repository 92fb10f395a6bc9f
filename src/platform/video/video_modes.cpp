// A mode set, in order: the sequencer, graphics controller, attribute controller and CRT
// controller get the mode's values; the DAC gets the mode's default colours (VGA); the memory
// is cleared (text: blanks in light grey on black; graphics: all planes 0); a text mode loads the
// BIOS font into the font memory, which drops a user font; last the BIOS data area is written.

#include "platform/video/video_modes.h"

#include <array>

#include "platform/pc/memory.h"
#include "platform/pc/pace.h"
#include "platform/video/fonts/bios_fonts.h"
#include "platform/video/hercules.h"
#include "platform/video/vga_attribute.h"
#include "platform/video/vga_crtc.h"
#include "platform/video/vga_dac.h"
#include "platform/video/vga_memory.h"

namespace platform {
namespace {

// What the video BIOS writes when a mode set clears the screen: the colour text window of 32 KB,
// or the 64 KB graphics window with all planes enabled.
constexpr std::size_t kTextClearBytes = 0x8000, kGraphicsClearBytes = 0x10000;

constexpr SequencerRegisters kTextSequencer = {0x03, 0x00, 0x0F, 0x00, 0x02};
constexpr SequencerRegisters kPlanarSequencer = {0x03, 0x01, 0x0F, 0x00, 0x06};
constexpr SequencerRegisters kPlanar320Sequencer = {0x03, 0x09, 0x0F, 0x00, 0x06};
constexpr SequencerRegisters kLinearSequencer = {0x03, 0x01, 0x0F, 0x00, 0x0E};
constexpr GraphicsRegisters kTextGraphics = {0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x0E, 0x00, 0xFF};
constexpr GraphicsRegisters kPlanarGraphics = {0x00, 0x00, 0x00, 0x00, 0x00,
                                               0x00, 0x05, 0x0F, 0xFF};
constexpr GraphicsRegisters kLinearGraphics = {0x00, 0x00, 0x00, 0x00, 0x00,
                                               0x40, 0x05, 0x0F, 0xFF};

constexpr VideoModeInfo kVgaText = {.number = 0x03,
                                    .kind = DisplayKind::Text80x25,
                                    .surface = Surface::Text,
                                    .columns = 80,
                                    .rows = 25,
                                    .charHeight = 16,
                                    .width = 720,
                                    .height = 400,
                                    .pageBytes = 0x1000,
                                    .pages = 8,
                                    .sequencer = kTextSequencer,
                                    .graphics = kTextGraphics,
                                    .attributeMode = 0x0C,
                                    .panning = 0x08,
                                    .cursorStart = 0x0D,
                                    .cursorEnd = 0x0E};

constexpr VideoModeInfo EgaText() {
  VideoModeInfo mode = kVgaText;
  mode.charHeight = 14;
  mode.width = 640;
  mode.height = 350;
  mode.sequencer[kSeqClockingMode] = 0x01;  // 8-dot characters
  mode.attributeMode = 0x08;
  mode.panning = 0;
  mode.cursorStart = 0x0B;
  mode.cursorEnd = 0x0C;
  return mode;
}

constexpr VideoModeInfo Graphics(std::uint8_t number, DisplayKind kind, int width, int height,
                                 int charHeight, std::uint16_t pageBytes, int pages) {
  VideoModeInfo mode;
  mode.number = number;
  mode.kind = kind;
  mode.surface = Surface::Planar;
  mode.width = width;
  mode.height = height;
  mode.columns = std::uint8_t(width / 8);
  mode.charHeight = std::uint8_t(charHeight);
  mode.rows = std::uint8_t(height / charHeight);
  mode.pageBytes = pageBytes;
  mode.pages = std::uint8_t(pages);
  mode.sequencer = width == 320 ? kPlanar320Sequencer : kPlanarSequencer;
  mode.graphics = kPlanarGraphics;
  mode.attributeMode = 0x01;
  mode.cursorStart = 0x06;
  mode.cursorEnd = 0x07;
  return mode;
}

constexpr VideoModeInfo kPlanar320 =
    Graphics(0x0D, DisplayKind::Planar320x200, 320, 200, 8, 0x2000, 8);
constexpr VideoModeInfo kPlanar640x350 =
    Graphics(0x10, DisplayKind::Planar640x350, 640, 350, 14, 0x8000, 2);
constexpr VideoModeInfo kPlanar640x480 =
    Graphics(0x12, DisplayKind::Planar640x480, 640, 480, 16, 0xA000, 1);

constexpr VideoModeInfo MonoGraphics() {
  VideoModeInfo mode = Graphics(0x11, DisplayKind::Mono640x480, 640, 480, 16, 0xA000, 1);
  mode.colourPlaneEnable = 0x01;
  mode.palette = PaletteSet::Mono;
  return mode;
}

constexpr VideoModeInfo LinearGraphics() {
  VideoModeInfo mode = Graphics(0x13, DisplayKind::Linear320x200, 320, 200, 8, 0xFA00, 1);
  mode.surface = Surface::Linear;
  mode.sequencer = kLinearSequencer;
  mode.graphics = kLinearGraphics;
  mode.attributeMode = 0x41;
  mode.palette = PaletteSet::Identity;
  return mode;
}

constexpr VideoModeInfo HerculesText() {
  VideoModeInfo mode = kVgaText;
  mode.number = 0x07;
  mode.charHeight = 14;
  mode.width = 720;
  mode.height = 350;
  mode.pages = 1;
  mode.cursorStart = 0x0B;
  mode.cursorEnd = 0x0C;
  return mode;
}

constexpr std::array kVgaModes = {kVgaText,       kPlanar320,     kPlanar640x350,
                                  MonoGraphics(), kPlanar640x480, LinearGraphics()};
constexpr std::array kEgaModes = {EgaText(), kPlanar320, kPlanar640x350};
constexpr VideoModeInfo kHerculesText = HerculesText();

constexpr std::array<std::uint8_t, 16> kStandardPalette = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07, 0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

struct ModeState {
  const VideoModeInfo* mode = nullptr;
};
ModeState state;

std::uint8_t PaletteValue(PaletteSet set, int colour) {
  switch (set) {
    case PaletteSet::Standard16:
      return kStandardPalette[colour];
    case PaletteSet::Mono:
      return colour == 0 ? 0x00 : 0x3F;
    case PaletteSet::Identity:
      return std::uint8_t(colour);
  }
  return 0;
}

void ProgramAttributes(const VideoModeInfo& mode) {
  ResetAttributeController();
  for (int colour = 0; colour < 16; ++colour) {
    WriteAttribute(std::uint8_t(colour), PaletteValue(mode.palette, colour));
  }
  WriteAttribute(kAttrModeControl, mode.attributeMode);
  WriteAttribute(kAttrOverscan, 0);
  WriteAttribute(kAttrColourPlaneEnable, mode.colourPlaneEnable);
  WriteAttribute(kAttrPanning, mode.panning);
  WriteAttribute(kAttrColourSelect, 0);
}

void ProgramCrtc(const VideoModeInfo& mode) {
  ResetCrtc();
  if (mode.surface == Surface::Text) WriteCrtc(kCrtcMaxScanLine, std::uint8_t(mode.charHeight - 1));
  WriteCrtc(kCrtcCursorStart, mode.cursorStart);
  WriteCrtc(kCrtcCursorEnd, mode.cursorEnd);
}

void FillTextBlanks(std::uint8_t* cells, std::size_t bytes) {
  for (std::size_t i = 0; i + 1 < bytes; i += 2) {
    cells[i] = 0x20;
    cells[i + 1] = 0x07;
  }
}

void ProgramVga(const VideoModeInfo& mode, bool keepMemory) {
  LoadSequencer(mode.sequencer);
  LoadGraphics(mode.graphics);
  ProgramAttributes(mode);
  ProgramCrtc(mode);
  if (InstalledAdapter() == Adapter::Vga) {
    LoadDac(mode.surface == Surface::Linear ? StandardDacTable() : RgbrgbDacTable());
    SetPelMask(0xFF);
  }
  VgaMemoryState& memory = VgaMemory();
  if (mode.surface == Surface::Text) {
    LoadBiosFont(mode.charHeight);
    if (!keepMemory) {
      FillTextBlanks(memory.text.data(), memory.text.size());
      ChargeVideoBytes(kTextClearBytes);
    }
  } else if (!keepMemory) {
    memory.planes.fill(0);
    ChargeVideoBytes(kGraphicsClearBytes);
  }
}

void ProgramHercules(const VideoModeInfo& mode, bool keepMemory) {
  WriteHerculesModeControl(0x29);  // text, screen on, blinking
  WriteHerculesCrtc(0x01, mode.columns);
  WriteHerculesCrtc(0x06, mode.rows);
  WriteHerculesCrtc(kCrtcMaxScanLine, std::uint8_t(mode.charHeight - 1));
  for (std::uint8_t index : {kCrtcStartHigh, kCrtcStartLow, kCrtcCursorHigh, kCrtcCursorLow}) {
    WriteHerculesCrtc(index, 0);
  }
  WriteHerculesCrtc(kCrtcCursorStart, mode.cursorStart);
  WriteHerculesCrtc(kCrtcCursorEnd, mode.cursorEnd);
  if (!keepMemory) {
    FillTextBlanks(Hercules().memory.data(), 2u * mode.columns * mode.rows);
    ChargeVideoBytes(2u * mode.columns * mode.rows);
  }
}

void WriteBiosData(const VideoModeInfo& mode) {
  const bool mono = InstalledAdapter() == Adapter::Hercules;
  MemWrite(kBiosDataSegment, kBiosVideoMode, mode.number);
  MemWriteWord(kBiosDataSegment, kBiosColumns, mode.columns);
  MemWriteWord(kBiosDataSegment, kBiosPageBytes, mode.pageBytes);
  MemWriteWord(kBiosDataSegment, kBiosPageStart, 0);
  for (int page = 0; page < 8; ++page) {
    MemWriteWord(kBiosDataSegment, std::uint16_t(kBiosCursorPositions + 2 * page), 0);
  }
  MemWriteWord(kBiosDataSegment, kBiosCursorShape,
               std::uint16_t(mode.cursorStart << 8 | mode.cursorEnd));
  MemWrite(kBiosDataSegment, kBiosActivePage, 0);
  MemWriteWord(kBiosDataSegment, kBiosCrtBasePort, mono ? 0x3B4 : 0x3D4);
  if (mode.surface == Surface::Text) MemWrite(kBiosDataSegment, kBiosModeControl, 0x29);
  MemWrite(kBiosDataSegment, kBiosRowsLessOne, std::uint8_t(mode.rows - 1));
  MemWriteWord(kBiosDataSegment, kBiosCharHeight, mode.charHeight);
}

void WriteCursorRegister(std::uint8_t index, std::uint8_t value) {
  if (InstalledAdapter() == Adapter::Hercules) {
    WriteHerculesCrtc(index, value);
  } else {
    WriteCrtc(index, value);
  }
}

void WriteCursorWord(std::uint8_t highIndex, std::uint16_t value) {
  WriteCursorRegister(highIndex, std::uint8_t(value >> 8));
  WriteCursorRegister(std::uint8_t(highIndex + 1), std::uint8_t(value));
}

// Text modes count the CRT controller's addresses in cells, graphics modes in bytes (words of
// four pixels in mode 13h).
std::uint16_t CrtcAddress(const VideoModeInfo& mode, std::uint32_t byteOffset) {
  switch (mode.surface) {
    case Surface::Text:
      return std::uint16_t(byteOffset / 2);
    case Surface::Planar:
      return std::uint16_t(byteOffset);
    case Surface::Linear:
      return std::uint16_t(byteOffset / 4);
  }
  return 0;
}

}  // namespace

const VideoModeInfo* FindVideoMode(Adapter adapter, std::uint8_t number) {
  auto find = [number](const auto& table) -> const VideoModeInfo* {
    for (const VideoModeInfo& mode : table) {
      if (mode.number == number) return &mode;
    }
    return nullptr;
  };
  switch (adapter) {
    case Adapter::Vga:
      return find(kVgaModes);
    case Adapter::Ega:
      return find(kEgaModes);
    case Adapter::Hercules:
      return &kHerculesText;
    case Adapter::None:
      return nullptr;
  }
  return nullptr;
}

void SetVideoMode(std::uint8_t request) {
  const VideoModeInfo* mode = FindVideoMode(InstalledAdapter(), request & 0x7F);
  if (mode == nullptr) return;
  const bool keepMemory = request & 0x80;
  state.mode = mode;
  if (InstalledAdapter() == Adapter::Hercules) {
    ProgramHercules(*mode, keepMemory);
  } else {
    ProgramVga(*mode, keepMemory);
  }
  WriteBiosData(*mode);
}

const VideoModeInfo* CurrentVideoMode() { return state.mode; }

void LoadBiosFont(int charHeight) {
  auto& font = VgaMemory().font;
  font.fill(0);
  for (int c = 0; c < 256; ++c) {
    for (int row = 0; row < charHeight; ++row) {
      font[c * kFontGlyphBytes + row] = BiosGlyphRow(std::uint8_t(c), row, charHeight);
    }
  }
  ChargeVideoBytes(font.size());
}

void ForgetVideoMode() { state = {}; }

std::uint8_t ActivePage() { return MemRead(kBiosDataSegment, kBiosActivePage); }

CursorPosition CursorOf(std::uint8_t page) {
  const std::uint16_t word =
      MemReadWord(kBiosDataSegment, std::uint16_t(kBiosCursorPositions + 2 * (page & 7)));
  return {std::uint8_t(word >> 8), std::uint8_t(word)};
}

void SetCursorOf(std::uint8_t page, CursorPosition position) {
  page &= 7;
  MemWriteWord(kBiosDataSegment, std::uint16_t(kBiosCursorPositions + 2 * page),
               std::uint16_t(position.row << 8 | position.column));
  const VideoModeInfo* mode = CurrentVideoMode();
  if (mode == nullptr || page != ActivePage()) return;
  const std::uint32_t cell =
      std::uint32_t(page) * mode->pageBytes + 2u * (position.row * mode->columns + position.column);
  WriteCursorWord(kCrtcCursorHigh, CrtcAddress(*mode, cell));
}

void SetCursorShape(std::uint8_t start, std::uint8_t end) {
  MemWriteWord(kBiosDataSegment, kBiosCursorShape, std::uint16_t(start << 8 | end));
  WriteCursorRegister(kCrtcCursorStart, start);
  WriteCursorRegister(kCrtcCursorEnd, end);
}

void SelectPage(std::uint8_t page) {
  const VideoModeInfo* mode = CurrentVideoMode();
  if (mode == nullptr || page >= mode->pages) return;
  const std::uint32_t start = std::uint32_t(page) * mode->pageBytes;
  MemWrite(kBiosDataSegment, kBiosActivePage, page);
  MemWriteWord(kBiosDataSegment, kBiosPageStart, std::uint16_t(start));
  WriteCursorWord(kCrtcStartHigh, CrtcAddress(*mode, start));
  SetCursorOf(page, CursorOf(page));
}

}  // namespace platform
