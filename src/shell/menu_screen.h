#pragma once
// The menu screen and its input loop: the 640×480 16-colour screen over the background picture
// "bestmenu.pcx" (which carries the six button faces), the grey list area with up to 17 titles,
// the highlight bar, the button outlines, and one pass of mouse and keyboard handling.

#include <cstdint>

namespace shell {

struct ShellState {
  std::uint16_t topIndex = 0;        // catalogue index shown in list row 0
  std::uint8_t highlightRow = 0;     // list row 0–16 carrying the highlight bar
  std::uint16_t chosenIndex = 0;     // entry to act on in this pass
  std::uint8_t savedColour = 0;      // drawing colour found by the press look
  std::uint8_t savedEdgeColour = 0;  // pixel just outside a button's top-left corner
  std::uint16_t mouseX = 0, mouseY = 0;
  std::uint16_t mouseButtons = 0;  // bit 0 left, bit 1 right
  // A viewer launched from the menu runs (chosenIndex's): for a restart at the same place only.
  bool entryOpen = false;
};

extern ShellState shellState;

inline constexpr int kListRows = 17;

enum class MusicChoice { Off, Piece1, Piece2 };

// The start-up: music control, topIndex, highlightRow and chosenIndex 0, the catalogue, the menu
// screen, the list drawn once more and the highlight bar on row 0. RunShell then repeats
// MenuInputPass.
void StartShell();

// The program's main body: StartShell, then the menu loop. Returns only through the program stop.
[[noreturn]] void RunShell();

// What to start the shell at: catalogue entry `index` (clamped to the last), chosen in the menu
// or launched.
struct ShellStart {
  std::uint16_t index = 0;
  bool launch = false;
};

// The shell started at `start`: StartShell with the highlight bar and the page where Down pressed
// `index` times would leave them, then, with `launch`, the entry launched as Enter launches it;
// then the menu loop. (Export reaches entry i this way, --watch comes back to the entry open.)
[[noreturn]] void RunShellAt(ShellStart start);

// Where the shell stands now, as a start: the entry whose viewer runs, or the entry under the
// highlight bar (which may lie past the last one).
ShellStart CurrentShellStart();

// InitMusic, and StopMusic as the first stop hook, so every program stop ends the music first.
void StartMusicControl();

// Registers the linked driver and opens graphics; on failure writes the graphics error lines and
// ends the program with exit code 1.
void StartGraphics(std::int16_t driver, std::int16_t mode);
void ShowMenuScreen();  // graphics, background picture, list area, mouse; no highlight bar
void RedrawListArea();  // grey list area and the page of titles from topIndex
void DrawEntryPage(std::uint16_t top);
void ToggleHighlight();  // exclusive-or: a second call removes the bar
void PressLook(int x1, int y1, int x2, int y2);
void ReleaseLook(int x1, int y1, int x2, int y2);
void WaitBlank();  // the start of the next display blanking interval (port 3DAh, bit 0)
void InitMouse();
void MenuInputPass();
void MusicRequest(MusicChoice choice);

}  // namespace shell
