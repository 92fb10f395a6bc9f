#pragma once
// What the menu screen draws over its background picture, and where: the palette slots of the
// list and its text, the list area, the highlight bar and the six buttons. The menu screen draws
// with these; `check` judges a menu picture's palette by them, `convert --menu` keeps them and its
// template marks them.

#include <array>
#include <cstdint>

namespace shell {

struct Rectangle {
  int x1, y1, x2, y2;  // inclusive
};

inline constexpr std::uint8_t kListColour = 7;       // the grey list area
inline constexpr std::uint8_t kPlainLineColour = 1;  // titles of kind n: the headings
inline constexpr std::uint8_t kTitleColour = 12;     // every other title
inline constexpr Rectangle kListArea{3, 210, 636, 476};
inline constexpr int kListFirstRowY = 220, kRowHeight = 15;
inline constexpr int kHighlightLeft = 40, kHighlightRight = 600, kHighlightFirstY = 217;
inline constexpr int kHighlightLines = 15;

// The highlight bar is drawn by exclusive-or in the colour of the last title drawn, a title's
// colour as a rule: over the list it shows kListColour ^ kTitleColour, over a title's letters
// their colour ^ kTitleColour.
inline constexpr std::uint8_t kHighlightColour = kListColour ^ kTitleColour;  // 11

// A text colour and the colour it stands on, for every text the list shows.
struct TextSlot {
  const char* name;
  std::uint8_t text, background;
};
inline constexpr std::array<TextSlot, 4> kMenuTextSlots{{
    {"headings", kPlainLineColour, kListColour},
    {"titles", kTitleColour, kListColour},
    {"highlighted titles", kTitleColour ^ kTitleColour, kHighlightColour},
    {"highlighted headings", kPlainLineColour ^ kTitleColour, kHighlightColour},
}};

enum class ButtonId { Exit, ScrollUp, ScrollDown, MusicOff, Music1, Music2 };

// A button's click range on x (y kButtonRowTop–kButtonRowBottom) and its outline.
struct ButtonPlace {
  ButtonId id;
  const char* name;
  std::uint16_t clickFirstX, clickLastX;
  Rectangle outline;
};
inline constexpr std::uint16_t kButtonRowTop = 180, kButtonRowBottom = 205;
inline constexpr std::array<ButtonPlace, 6> kButtons{{
    {ButtonId::Exit, "exit", 1, 65, {3, 184, 64, 206}},
    {ButtonId::ScrollUp, "scroll up", 70, 275, {69, 184, 275, 206}},
    {ButtonId::ScrollDown, "scroll down", 276, 484, {278, 184, 483, 206}},
    {ButtonId::MusicOff, "music off", 489, 583, {488, 184, 582, 206}},
    {ButtonId::Music1, "music 1", 588, 610, {587, 184, 609, 206}},
    {ButtonId::Music2, "music 2", 615, 636, {614, 184, 635, 206}},
}};

}  // namespace shell
