#pragma once
// What an export found and wrote, entry by entry, and catalogue.json made from it (the schema is
// described in docs/export.md).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/export_files.h"
#include "app/export_runs.h"

namespace app {

struct ExportedEntry {
  std::uint16_t index = 0;           // in menu order, from 0
  char kind = '?';                   // n a g p q l x, '?' for a line of no known kind
  std::string fileName;              // UTF-8
  std::string title;                 // UTF-8
  std::optional<WrittenFile> page;   // none for headings
  std::optional<WrittenFile> text;   // a lister's lines as a UTF-8 text file
  std::vector<WrittenFile> screens;  // the PNGs of its screens
  std::optional<OriginalFile> original;
  std::optional<ProgramStopSeen> stop;
  std::vector<std::string> notes;  // what the page says besides (a screen the viewer refused, …)
};

struct ExportedPiece {
  int button = 1;
  std::string fileName;
  std::optional<WrittenFile> wav;
  std::optional<OriginalFile> original;
  MusicRun run;
  // The module's own texts (UTF-8), as its loader reads them; none when it cannot be loaded.
  std::optional<std::string> moduleTitle;
  std::vector<std::string> sampleNames;
};

// A file of the disk that neither the menu nor an entry names; a picture of a viewer's kind is
// shown by that viewer on its own page.
struct ExportedOtherFile {
  OriginalFile original;
  char kind = '?';                   // the viewer's kind letter (q, l); '?' for no picture
  std::optional<WrittenFile> page;   // pictures only
  std::vector<WrittenFile> screens;  // the screen the viewer shows
  std::optional<ProgramStopSeen> stop;
};

struct ExportedDisk {
  std::string name;
  std::string title;  // for the pages: --title, else the name without an archive's extension
  std::string issue;  // --issue; empty when not given
  std::optional<WrittenFile> menuScreen;
  std::optional<ProgramStopSeen> menuStop;
  std::vector<OriginalFile> menuFiles;   // menu.dat and the menu picture
  std::vector<std::string> unreachable;  // archive entries no DOS name reaches
  std::vector<ExportedEntry> entries;
  std::vector<ExportedPiece> music;
  std::vector<WrittenFile> fonts;             // the web fonts the pages' text is shown in
  std::vector<ExportedOtherFile> otherFiles;  // in the folders' byte order, depth first
  std::optional<std::string> description;     // FILE_ID.DIZ or DESC.SDI, UTF-8
};

std::string CatalogueJson(const ExportedDisk& disk);

}  // namespace app
