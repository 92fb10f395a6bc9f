#pragma once
// The soak script: a long headless script for the menu shell, made from a seed, that keeps the
// program busy for a given stretch of machine time with what a reader does: moving the highlight
// with the keys, scrolling with the buttons, launching every kind of entry by click or Enter,
// scrolling and paging inside the listers, leaving every viewer, switching the music on and off,
// clicking where nothing is, and idling. It ends back on the menu with the music switched off and
// a click on the exit button.
//
// The generator keeps a model of the menu (top index, highlight row) so that it knows which entry
// a key or click chooses: it never chooses an entry that ends the program, and it gives each
// viewer the keys that leave it. Keys reach the program in order whatever its speed; a mouse
// action comes only after a pause long enough for the menu to be back and idle, and a button is
// held for a millisecond so that it acts exactly once. The same seed gives the same script.
//
//   soak::SoakScript script = soak::MakeSoakScript({actions, true, 7, 600});

#include <cstdint>
#include <string>
#include <vector>

namespace soak {

struct SoakPlan {
  std::vector<std::uint8_t> actions;  // action code of each catalogue entry, in order
  bool music = true;                  // the disk has mod1.mod and mod2.mod and a card is present
  std::uint32_t seed = 1;
  double seconds = 3600;  // machine time to fill before the exit click
};

struct SoakScript {
  std::string text;
  int launches = 0;           // viewers started
  int finalHighlightRow = 0;  // list row of the highlight bar in the last screenshot
};

inline constexpr const char* kFinalShot = "final-menu.png";

// The script ends with a screenshot named kFinalShot of the menu just before the exit click, so
// that a run can check the bar is where the model has it.
SoakScript MakeSoakScript(const SoakPlan& plan);

// The short script that starts the shell and leaves it through the exit button at once: the
// reference for the heap after start-up and exit.
std::string StartAndExitScript();

}  // namespace soak
