// The disk check reads the disk through the emulated PC's DOS layer, so that names match as the
// program matches them (case, umlauts, folders): the catalogue with the shell's own reader, the
// articles line by line as the text-mode lister reads them, the pictures by the format rules of
// their viewers (check_pictures.h) and the two modules with the music's own loader on a freshly
// reset machine. Every problem is one line naming the menu line it belongs to.

#include "app/check_command.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/check_pictures.h"
#include "app/disk_mount.h"
#include "music/mod_loader.h"
#include "platform/pc/machine.h"
#include "platform/runtime/cp437.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/dos_files.h"
#include "platform/runtime/dos_names.h"
#include "platform/runtime/machine_reset.h"
#include "shell/menu_catalogue.h"

namespace app {
namespace {

using platform::String255;

constexpr std::size_t kTitleEndColumn = 73;
constexpr std::size_t kFileNameColumns = 12;

struct Problem {
  std::string where;  // UTF-8
  std::string what;
};

std::string Utf8(std::string_view cp437) { return platform::Utf8FromCp437(cp437); }

std::optional<FileBytes> DiskFile(std::string_view dosName) {
  platform::DiskLookup lookup = platform::ReadDiskFile(dosName);
  if (lookup.dosError != 0) return std::nullopt;
  return std::move(lookup.bytes);
}

// A line feed without a carriage return before it does not end a line on DOS.
bool HasBareLineFeeds(const FileBytes& file) {
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (file[i] == '\n' && (i == 0 || file[i - 1] != '\r')) return true;
  }
  return false;
}

// The lines of a text file as the run-time reads them: at most 255 characters each.
std::vector<String255> DosLines(std::string_view dosName) {
  platform::TextFile file;
  platform::Assign(file, dosName);
  platform::Reset(file);
  std::vector<String255> lines;
  while (!platform::Eof(file)) {
    String255 line;
    platform::Read(file, line);
    platform::ReadLn(file);
    lines.push_back(line);
  }
  platform::Close(file);
  return lines;
}

// Host names in the disk folder that DOS does not see as they are written (they leave the status
// alone): a name cut or changed to reach it as 8.3, a name no DOS name reaches, a name whose 8.3
// form opens another file.
std::vector<Problem> NameNotes() {
  std::vector<Problem> notes;
  for (const platform::DiskName& name : platform::ListDiskNames()) {
    if (!name.dosName) {
      notes.push_back({name.hostName, "kein DOS-Name erreicht diese Datei"});
    } else if (!name.chosen) {
      notes.push_back({name.hostName, "DOS öffnet unter " + Utf8(*name.dosName) +
                                          " eine andere Datei dieses Namens"});
    } else if (!name.dosValid) {
      notes.push_back({name.hostName, "kein DOS-Name: DOS öffnet sie als " + Utf8(*name.dosName)});
    }
  }
  return notes;
}

// When a menu entry writes the host name of a file that loses its 8.3 name to another file of
// its folder: the host name of the file DOS opens instead.
std::optional<std::string> OpenedInstead(const String255& requested) {
  const std::string_view name = requested.view();
  const std::size_t slash = name.find_last_of("\\/");
  const std::string_view folder = slash == std::string_view::npos ? "" : name.substr(0, slash);
  const std::string written = platform::DosUpper(name.substr(slash + 1));
  const std::vector<platform::DiskName> names = platform::ListDiskNames(folder);
  auto writes = [&](const platform::DiskName& n) {
    return platform::DosUpper(platform::Cp437(n.hostName)) == written;
  };
  for (const platform::DiskName& loser : names) {
    if (loser.chosen || !writes(loser)) continue;
    for (const platform::DiskName& winner : names)
      if (winner.chosen && winner.dosName == loser.dosName && !writes(winner))
        return winner.hostName;
  }
  return std::nullopt;
}

class Checker {
 public:
  std::vector<Problem> problems;

  void Add(std::string where, std::string what) {
    problems.push_back({std::move(where), std::move(what)});
  }

  void CheckLineEnds(const char* name, const FileBytes& file) {
    if (HasBareLineFeeds(file)) Add(name, "Zeilenenden ohne CR: DOS liest die Zeilen als eine");
  }

  void CheckMenu() {
    const std::optional<FileBytes> menu = DiskFile("menu.dat");
    if (!menu) return Add("menu.dat", "fehlt (Laufzeitfehler 2 beim Start)");
    CheckLineEnds("menu.dat", *menu);
    const std::vector<String255> lines = DosLines("menu.dat");
    shell::ReadMenuCatalogue();
    if (shell::catalogue.entryCount == 0) Add("menu.dat", "enthält keinen Eintrag");
    std::uint16_t index = 0;
    for (const shell::MenuEntry* entry = shell::catalogue.head; entry;
         entry = entry->next, ++index) {
      CheckEntry(*entry, index < lines.size() ? lines[index] : String255(), index + 1);
    }
    shell::ReleaseMenuCatalogue();
  }

  void CheckMenuPicture() {
    const std::optional<FileBytes> file = DiskFile("bestmenu.pcx");
    if (!file) return Add("bestmenu.pcx", "fehlt (\"Lesefehler in Datei\" beim Start)");
    for (const std::string& what : MenuPictureProblems(*file)) Add("bestmenu.pcx", what);
  }

  void CheckModule(const char* name, const char* button) {
    const std::string where = std::string(name) + " (Musikknopf " + button + ")";
    const std::optional<FileBytes> file = DiskFile(name);
    if (!file) return Add(where, "fehlt: der Knopf bleibt stumm");
    platform::ResetMachine({});
    const std::uint8_t result = music::LoadModule(String255(name));
    if (result == 2) Add(where, "passt nicht in den Speicher: der Knopf bleibt stumm");
    if (result == 1) Add(where, "lässt sich nicht öffnen");
    if (result == 0) {
      for (const std::string& what : ModuleLayoutProblems(*file)) Add(where, what);
      music::ReleaseSong();
    }
  }

 private:
  std::optional<std::vector<String255>> articleLines_;

  void CheckEntry(const shell::MenuEntry& entry, const String255& line, int lineNumber) {
    const std::string where = "menu.dat Zeile " + std::to_string(lineNumber) + " (" +
                              Utf8(line.view().substr(0, 1)) + " " + Utf8(entry.fileName.view()) +
                              ")";
    const std::string_view text = line.view();
    if (text.size() > kTitleEndColumn &&
        text.substr(kTitleEndColumn).find_first_not_of(' ') != std::string_view::npos) {
      Add(where, "Titel länger als 60 Zeichen: er wird nach Spalte 73 abgeschnitten");
    }
    if (entry.action == shell::NoAction) {
      Add(where, text.empty() ? "leere Zeile: der Eintrag tut nichts"
                              : "unbekannte Art \"" + Utf8(text.substr(0, 1)) +
                                    "\" (n a g p q l x): der Eintrag tut nichts");
      return;
    }
    if (entry.action == shell::PlainLine || entry.action == shell::Quit) return;
    if (entry.fileName.empty()) return Add(where, "kein Dateiname in den Spalten 2 bis 13");
    if (entry.action == shell::TextLister) return CheckArticle(where, entry.fileName);
    String255 name = entry.fileName;
    if (entry.action == shell::FullScreenPicture &&
        name.view().find('.') == std::string_view::npos) {
      name += ".PCX";
    }
    const std::optional<FileBytes> file = DiskFile(name.view());
    if (!file) {
      const bool cutName =
          entry.fileName.size() == kFileNameColumns && text.size() > 13 && text[13] != ' ';
      return Add(where, "Datei " + Utf8(name.view()) + " fehlt" +
                            (cutName ? " (ist der Name länger als 12 Zeichen?)" : ""));
    }
    if (const std::optional<std::string> instead = OpenedInstead(name))
      Add(where, "DOS öffnet unter diesem Namen " + *instead + ", nicht " + Utf8(name.view()));
    std::vector<std::string> found;
    if (entry.action == shell::GraphicsLister && HasBareLineFeeds(*file))
      found.push_back("Zeilenenden ohne CR: DOS liest die Zeilen als eine");
    if (entry.action == shell::FullScreenPicture) found = FullScreenPictureProblems(*file);
    if (entry.action == shell::PcxViewer) found = PcxViewerProblems(*file);
    if (entry.action == shell::IlbmViewer) found = IlbmViewerProblems(*file);
    for (const std::string& what : found) Add(where, what);
  }

  // The lister takes the first line equal to the name and reads on to "*Ende*".
  void CheckArticle(const std::string& where, const String255& name) {
    if (!articleLines_) {
      const std::optional<FileBytes> file = DiskFile("artikel.dat");
      if (!file) return Add(where, "artikel.dat fehlt");
      CheckLineEnds("artikel.dat", *file);
      articleLines_ = DosLines("artikel.dat");
    }
    const std::vector<String255>& lines = *articleLines_;
    std::size_t i = 0;
    while (i < lines.size() && !(lines[i] == name)) ++i;
    if (i == lines.size()) return Add(where, "kein Artikel dieses Namens in artikel.dat");
    while (++i < lines.size() && !(lines[i] == "*Ende*")) {
    }
    if (i == lines.size())
      Add(where, "der Artikel endet nicht mit *Ende*: er läuft bis ans Dateiende");
  }

  static std::vector<std::string> ModuleLayoutProblems(const FileBytes& file) {
    const std::string signature =
        file.size() >= 1084 ? std::string(file.begin() + 1080, file.begin() + 1084) : "";
    const bool otherChannels = signature == "FLT8" || signature == "OCTA" || signature == "CD81" ||
                               (signature.ends_with("CHN") && signature != "4CHN") ||
                               (signature.size() == 4 && signature.ends_with("CH"));
    if (otherChannels) return {"kein Modul mit vier Kanälen (Kennung \"" + signature + "\")"};
    const bool thirtyOne = signature.starts_with("M.") || signature.starts_with("FL");
    const std::size_t sampleCount = thirtyOne ? 31 : 15;
    std::size_t sampleBytes = 0;
    for (std::size_t n = 0; n < sampleCount; ++n) {
      const std::size_t at = 20 + 30 * n + 22;
      if (at + 1 < file.size()) sampleBytes += 2 * std::size_t((file[at] << 8) | file[at + 1]);
    }
    const std::size_t patterns = music::CountPatterns();
    const std::size_t needed = (thirtyOne ? 1084 : 600) + 1024 * patterns + sampleBytes;
    if (patterns > 128) return {"die Positionstabelle nennt Muster über 127"};
    if (file.size() < needed) {
      return {"kürzer als seine Muster und Samples (" + std::to_string(file.size()) + " statt " +
              std::to_string(needed) + " Bytes)"};
    }
    return {};
  }
};

}  // namespace

int RunCheckCommand(const std::filesystem::path& disk, const std::string& subfolder) {
  std::error_code error;
  if (!std::filesystem::is_directory(disk, error) && !IsArchivePath(disk)) {
    std::fprintf(stderr, "diskmag check: %s ist kein Verzeichnis\n", disk.string().c_str());
    return 1;
  }
  const MountedDisk mounted = MountDisk(disk, subfolder);
  platform::ResetMachine({});
  Checker checker;
  for (const std::string& entry : mounted.unreachable)
    checker.problems.push_back({entry,
                                "no DOS name reaches this archive entry (an absolute path, "
                                "a \"..\" component, a device or a link leading out)"});
  checker.CheckMenu();
  checker.CheckMenuPicture();
  checker.CheckModule("mod1.mod", "1");
  checker.CheckModule("mod2.mod", "2");
  std::printf("diskmag check: %s\n", disk.string().c_str());
  for (const Problem& note : NameNotes())
    std::printf("  Hinweis: %s: %s\n", note.where.c_str(), note.what.c_str());
  for (const Problem& problem : checker.problems) {
    std::printf("  %s: %s\n", problem.where.c_str(), problem.what.c_str());
  }
  if (checker.problems.empty()) {
    std::printf("keine Probleme gefunden\n");
    return 0;
  }
  std::printf("%zu %s gefunden\n", checker.problems.size(),
              checker.problems.size() == 1 ? "Problem" : "Probleme");
  return 1;
}

}  // namespace app
