// The launch table. Graphics is closed only before the text-mode lister; the other viewers change
// the video mode through the BIOS while the graphics library stays open, and the next graphics
// start of ShowMenuScreen takes the screen over again. topIndex and highlightRow are untouched,
// so the menu comes back on the same page with the bar on the same row.

#include "shell/launch.h"

#include "listers/graphics_lister.h"
#include "listers/text_lister.h"
#include "listers/text_mode_font.h"
#include "music/music_control.h"
#include "pictures/full_screen_pcx.h"
#include "pictures/ilbm_viewer.h"
#include "pictures/pcx_display.h"
#include "pictures/pcx_viewer.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/keyboard.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/graph.h"
#include "platform/runtime/runtime.h"
#include "shell/menu_catalogue.h"
#include "shell/menu_screen.h"

namespace shell {
namespace {

using namespace platform;

constexpr std::uint8_t kGraphicsListerFirstRow = 3;
constexpr std::uint8_t kYellow = 14, kBlue = 1;

// A video BIOS call with AX alone.
void VideoBios(std::uint16_t ax) {
  Registers regs;
  regs.ax = ax;
  Intr(0x10, regs);
}

// Runs the viewer of `action` on `fileName` with its preparation and key wait; false for codes
// that have no viewer.
bool RunViewer(std::uint8_t action, const String255& fileName) {
  switch (action) {
    case TextLister:
      CloseGraph();
      TextMode(kCo80);
      TextColor(kYellow);
      TextBackground(kBlue);
      ClrScr();
      LoadTextFont();
      listers::ShowArticle(fileName, TextAttr());
      return true;
    case GraphicsLister:
      listers::ShowTextFile(fileName, kGraphicsListerFirstRow);
      return true;
    case FullScreenPicture:
      pictures::ShowFullScreenPcx(fileName);
      WaitForKey();
      return true;
    case PcxViewer:
      pictures::ShowPcx(fileName);
      TextMode(kCo80);
      return true;
    case IlbmViewer:
      VideoBios(0x0013);
      pictures::ShowIlbm(fileName);
      WaitForKey();
      TextMode(kCo80);
      return true;
    default:
      return false;
  }
}

}  // namespace

bool LaunchEntry(const MenuEntry& entry) {
  switch (entry.action) {
    case PlainLine:
      RedrawListArea();
      return true;
    case Quit:
      ExitShell();
    default:
      if (!RunViewer(entry.action, entry.fileName)) return false;
      ShowMenuScreen();
      return true;
  }
}

void LoadTextFont() {
  VideoBios(0x0500);
  VideoBios(0x0003);
  Registers font;
  font.ax = 0x1110;
  font.setBh(16);  // bytes per character
  font.setBl(0);   // character block 0
  font.cx = 256;   // characters
  font.dx = 0;     // first character
  font.pointer = const_cast<std::uint8_t*>(listers::TextModeFont.data());
  Intr(0x10, font);
}

void WaitForKey() {
  while (ReadKey() < 2) {
  }
}

void ExitShell() {
  music::StopMusic();
  CloseGraph();
  TextMode(kCo80);
  ReleaseMenuCatalogue();
  Halt(0);
}

void ViewSingleFile(std::uint8_t action, const String255& fileName) {
  catalogue = MenuCatalogue{};  // a run without a menu: the exit releases nothing
  StartMusicControl();
  // The graphics lister draws on the open 640×480 screen the menu would have left.
  if (action == GraphicsLister) StartGraphics(kVgaDriver, kVgaHi);
  RunViewer(action, fileName);
  ExitShell();
}

void ResetProgram() {
  shellState = ShellState{};
  catalogue = MenuCatalogue{};
  pictures::ResetPcxDisplay();
  pictures::ResetPcxViewer();
  pictures::ResetFullScreenPcx();
  pictures::ResetIlbmViewer();
  music::ResetMusic();
  listers::ResetTextLister();
  listers::ResetGraphicsLister();
}

}  // namespace shell
