// The PCX viewer's front end: opens the picture, checks its format, tests the adapter (VGA, then
// EGA, then a monochrome adapter in BIOS mode 7), hands over to one of the display paths, and
// after the picture waits for one keystroke. What it cannot show ends the program with a German
// message.

#include "pictures/pcx_viewer.h"

#include <string>

#include "pictures/pcx_code_skip.h"
#include "pictures/pcx_display.h"
#include "pictures/pcx_viewer_state.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/memory.h"
#include "platform/runtime/cp437.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/runtime.h"

namespace pictures {

PcxViewerState pcxViewer;

namespace {

using namespace platform;

constexpr std::uint16_t kReadBufferBytes = kPcxReadBufferBytes;
constexpr std::uint16_t kBufferUsedUp = 65535;

[[noreturn]] void FatalMessage(std::string_view text) {
  WriteLn(text);
  Halt(1);
}

bool HasVga() {
  Registers regs;
  regs.ax = 0x1A00;
  Intr(0x10, regs);
  return regs.al() == 0x1A;
}

bool HasEga() {
  Registers regs;
  regs.setAh(0x12);
  regs.setBl(0x10);
  Intr(0x10, regs);
  return regs.bl() != 0x10;
}

bool HasMonochromeAdapter() { return MemRead(kBiosDataSegment, kBiosVideoMode) == 7; }

void OpenPcx(const String255& fileName) {
  Assign(pcxViewer.file, fileName);
  Reset(pcxViewer.file, 1);
  pcxViewer.headerBlock = static_cast<std::uint8_t*>(GetMem(kPcxHeaderBytes));
  pcxViewer.readBuffer = static_cast<std::uint8_t*>(GetMem(kReadBufferBytes));
  std::uint32_t done = 0;
  int result;
  {
    IoChecksOff unchecked;
    BlockRead(pcxViewer.file, pcxViewer.headerBlock, kPcxHeaderBytes, done);
    result = IOResult();
  }
  if (result != 0 || done < kPcxHeaderBytes) {
    Write(Cp437("Fehler beim Lesen von "));
    WriteLn(fileName);
    FatalMessage(Cp437("Programm abgebrochen!"));
  }
  pcxViewer.header = ReadPcxHeader(pcxViewer.headerBlock);
}

void CheckFormat() {
  if (IsViewer256Colour(pcxViewer.header) || IsViewer16Colour(pcxViewer.header)) return;
  String255 line(Cp437("Nicht unterstütztes PCX-Format: "));
  line += IntToStr(pcxViewer.header.bitsPerPixel);
  line += Cp437(" Bit pro Pixel, ");
  line += IntToStr(pcxViewer.header.nPlanes);
  line += Cp437(" Farbebenen!");
  FatalMessage(line.view());
}

void RunPath(PlotProcedure writer, void (*setup)(), void (*draw)()) {
  plotProc = writer;
  setup();
  draw();
}

void ShowOnAdapter() {
  const std::string noGraphics =
      Cp437("Dieses Programm kann auf Ihrer Grafikkarte keine PCX-Grafiken ausgeben!");
  if (pcxViewer.header.nPlanes == 1) {
    if (HasVga()) return RunPath(PlotLinear, SetupVga256, DrawLinear);
    if (HasEga()) {
      FatalMessage(
          Cp437("Ein 256-Farb-Bild kann dieses Programm auf einer EGA-Karte leider nicht zeigen!"));
    }
    if (HasMonochromeAdapter()) return RunPath(PlotHerculesByte, SetupHercules256, DrawHercules256);
    FatalMessage(noGraphics);
  }
  if (HasVga()) return RunPath(PlotPlanar, SetupVga16, DrawPlanar);
  if (HasEga()) return RunPath(PlotPlanar, SetupEga16, DrawPlanar);
  if (HasMonochromeAdapter()) return RunPath(CollectMonoBits, SetupHercules16, DrawHercules16);
  FatalMessage(noGraphics);
}

void WaitForKeystroke() {
  Registers regs;
  regs.setAh(0x00);
  Intr(0x16, regs);
}

}  // namespace

void RefillPcxBuffer() {
  WritePlottedPixels();
  pcxViewer.readPosition = 0;
  std::uint32_t done = 0;
  IoChecksOff unchecked;
  BlockRead(pcxViewer.file, pcxViewer.readBuffer, kReadBufferBytes, done);
  IOResult();
  pcxViewer.lastRefillBytes = done;
  if (done > 0) ForgetPcxSkipTables();
}

void ShowPcx(const String255& fileName) {
  pcxViewer = PcxViewerState{};
  ForgetPcxSkipTables();
  OpenPcx(fileName);
  pcxViewer.readPosition = kBufferUsedUp;
  CheckFormat();
  ShowOnAdapter();
  Close(pcxViewer.file);
  FreeMem(pcxViewer.readBuffer, kReadBufferBytes);
  FreeMem(pcxViewer.headerBlock, kPcxHeaderBytes);
  pcxViewer.readBuffer = pcxViewer.headerBlock = nullptr;
  WaitForKeystroke();
}

void ResetPcxViewer() {
  pcxViewer = PcxViewerState{};
  ForgetPcxSkipTables();
}

}  // namespace pictures
