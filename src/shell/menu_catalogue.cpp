// Reading "menu.dat": fixed columns, no separators. Column 1 is the kind letter, columns 2–13
// the file name (cut at its first blank), columns 14–73 the title (trailing blanks removed). The
// run-time's text file gives the line rules: CR ends a line (with one LF after it), Ctrl-Z or the
// physical end ends the file, and ReadLn into a 255-character string skips what lies beyond.

#include "shell/menu_catalogue.h"

#include <new>
#include <string_view>

#include "platform/runtime/dos_files.h"
#include "platform/runtime/heap.h"

namespace shell {

MenuCatalogue catalogue;

namespace {

using namespace platform;

constexpr std::size_t kFileNameColumn = 2, kFileNameWidth = 12;
constexpr std::size_t kTitleColumn = 14, kTitleWidth = 60;

// Columns first … first + width − 1 (counted from 1) of the line, as far as the line reaches.
std::string_view Field(const String255& line, std::size_t first, std::size_t width) {
  std::string_view text = line.view();
  if (text.size() < first) return {};
  return text.substr(first - 1, width);
}

String255 FileNameOf(const String255& line) {
  std::string_view field = Field(line, kFileNameColumn, kFileNameWidth);
  return String255(field.substr(0, field.find(' ')));
}

String255 TitleOf(const String255& line) {
  std::string_view field = Field(line, kTitleColumn, kTitleWidth);
  std::size_t last = field.find_last_not_of(' ');
  return String255(last == std::string_view::npos ? std::string_view() : field.substr(0, last + 1));
}

MenuEntry* NewEntry(const String255& line) {
  auto* entry = new (GetMem(kMenuEntryBytes, sizeof(MenuEntry))) MenuEntry;
  // An empty line has no kind letter; it gets NoAction.
  entry->action = line.empty() ? std::uint8_t(NoAction) : ActionOfKind(line[0]);
  entry->fileName = FileNameOf(line);
  entry->title = TitleOf(line);
  return entry;
}

void Append(MenuEntry* entry) {
  if (catalogue.head == nullptr) {
    catalogue.head = entry;
    entry->previous = nullptr;
  } else {
    catalogue.tail->next = entry;
    entry->previous = catalogue.tail;
  }
  entry->next = nullptr;
  catalogue.tail = entry;
  ++catalogue.entryCount;
}

}  // namespace

void ReadMenuCatalogue() {
  TextFile file;
  Assign(file, "menu.dat");
  Reset(file);
  catalogue = MenuCatalogue{};
  String255 line;
  while (!Eof(file)) {
    ReadLn(file, line);
    Append(NewEntry(line));
  }
  Close(file);
}

MenuEntry* FindEntry(std::uint16_t index) {
  MenuEntry* entry = catalogue.head;
  for (std::uint16_t i = 0; i < index && entry != nullptr; ++i) entry = entry->next;
  return entry;
}

void ReleaseMenuCatalogue() {
  MenuEntry* entry = catalogue.head;
  while (entry != nullptr) {
    MenuEntry* next = entry->next;
    entry->~MenuEntry();
    FreeMem(entry, kMenuEntryBytes);
    entry = next;
  }
  catalogue = MenuCatalogue{};
}

}  // namespace shell
