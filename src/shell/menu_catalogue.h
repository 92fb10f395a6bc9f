#pragma once
// The menu catalogue: one entry per line of "menu.dat", in file order, kept on the heap as a
// doubly linked list from start-up until the exit.

#include <array>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "pictures/ilbm_viewer.h"
#include "pictures/pcx_probe.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/short_string.h"

namespace shell {

// Action codes of the entry kinds.
enum ActionCode : std::uint8_t {
  PlainLine = 0,
  TextLister = 1,
  GraphicsLister = 2,
  FullScreenPicture = 3,
  PcxViewer = 4,
  IlbmViewer = 5,
  Quit = 6,
  // Lines whose column 1 holds none of the seven kind letters, and empty lines: counted and
  // shown (in the colour of the launching entries), but choosing them does nothing.
  NoAction = 255,
};

// The entry kinds: the letter in column 1 of a menu line, the action it stands for, its name, its
// label on the exported pages, the file extensions that `diskmag view` and `convert` take for it,
// and the probe of its picture viewer.
struct EntryKind {
  char letter;
  ActionCode action;
  std::string_view name;         // in the host's messages
  std::string_view readerLabel;  // on the exported pages, which speak the magazine's German
  std::array<std::string_view, 2> extensions = {};  // lower case, with the dot
  pictures::ProbeFunction probe = nullptr;
};
inline constexpr std::array<EntryKind, 7> kEntryKinds{{
    {'n', PlainLine, "heading", "Überschrift"},
    {'a', TextLister, "article", "Artikel"},
    {'g', GraphicsLister, "text", "Textdatei"},
    {'p', FullScreenPicture, "full-screen picture", "Vollbild", {}, pictures::ProbeFullScreenPcx},
    {'q', PcxViewer, "PCX viewer", "Bildbetrachter", {".pcx"}, pictures::ProbePcxViewer},
    {'l', IlbmViewer, "ILBM", "IFF-Bild", {".lbm", ".iff"}, pictures::ProbeIlbm},
    {'x', Quit, "end", "Programmende"},
}};

// Every kind letter, in the table's order, with a blank between two ("n a g p q l x").
inline std::string KindLetters() {
  std::string letters;
  for (const EntryKind& kind : kEntryKinds) {
    if (!letters.empty()) letters += ' ';
    letters += kind.letter;
  }
  return letters;
}

// The kind whose letter is `letter`; null for none.
constexpr const EntryKind* KindOfLetter(char letter) {
  for (const EntryKind& kind : kEntryKinds) {
    if (kind.letter == letter) return &kind;
  }
  return nullptr;
}

// The kind of `action`; null for NoAction.
constexpr const EntryKind* KindOfAction(std::uint8_t action) {
  for (const EntryKind& kind : kEntryKinds) {
    if (kind.action == action) return &kind;
  }
  return nullptr;
}

// The kind whose extensions hold `extension` (lower case, with the dot); null for none.
constexpr const EntryKind* KindOfExtension(std::string_view extension) {
  for (const EntryKind& kind : kEntryKinds) {
    for (std::string_view known : kind.extensions)
      if (!known.empty() && known == extension) return &kind;
  }
  return nullptr;
}

// The kind whose extensions hold the extension of `fileName`, in any case; null for none.
inline const EntryKind* KindOfFileName(std::string_view fileName) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos) return nullptr;
  std::string extension(fileName.substr(dot));
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return KindOfExtension(extension);
}

// Whether `action` has a viewer of its own (the kinds that `diskmag view` can run).
constexpr bool HasViewer(std::uint8_t action) {
  return action >= TextLister && action <= IlbmViewer;
}

struct MenuEntry {
  std::uint8_t action = NoAction;
  platform::String255 fileName;
  platform::String255 title;
  MenuEntry* next = nullptr;
  MenuEntry* previous = nullptr;
};

// MenuEntry on the real-mode heap: the action byte, two 255-character strings, two links.
inline constexpr std::uint32_t kMenuEntryBytes =
    1 + 2 * platform::ShortStringBytes(255) + 2 * platform::kFarPointerBytes;

struct MenuCatalogue {
  MenuEntry* head = nullptr;
  MenuEntry* tail = nullptr;
  std::uint16_t entryCount = 0;
};

extern MenuCatalogue catalogue;

// Action code of an entry kind letter; NoAction for a letter not in kEntryKinds.
constexpr std::uint8_t ActionOfKind(char kindLetter) {
  const EntryKind* kind = KindOfLetter(kindLetter);
  return kind ? kind->action : NoAction;
}

// Reads "menu.dat" from the current directory into an empty catalogue. A missing or unreadable
// file ends the program with the run-time error stop (error 2 for a missing file).
void ReadMenuCatalogue();

// Entry `index` (0 is the head, following `next` links), or null when index ≥ entryCount.
MenuEntry* FindEntry(std::uint16_t index);

// Releases every entry once and leaves the catalogue empty.
void ReleaseMenuCatalogue();

}  // namespace shell
