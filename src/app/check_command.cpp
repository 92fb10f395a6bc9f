// The disk check reads the disk through the emulated PC's DOS layer, so that names match as the
// program matches them (case, umlauts, folders): the catalogue with the shell's own reader, the
// articles line by line as the text-mode lister reads them, the pictures by the format rules of
// their viewers' probes (the shell's kind table) and the two modules with the music's own loader on
// a freshly reset machine. Every problem is one line naming the menu line it belongs to, printed as
// soon as it is found.
//
// Whatever the files' sizes, the check holds little: text is read one line at a time (artikel.dat
// in one pass for all the articles the menu names), of a picture only its first 64 KB and its
// last 769 bytes, of a module its header. A program stop inside a check (the catalogue filling
// the heap, a run-time error of a reader) is a problem of that file; the other checks go on.

#include "app/check_command.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "app/check_memory.h"
#include "app/check_menu_picture.h"
#include "app/check_music.h"
#include "app/check_picture_fit.h"
#include "app/check_text.h"
#include "app/disk_mount.h"
#include "app/disk_watch.h"
#include "app/programs.h"
#include "host/common/exit_status.h"
#include "music/mod_loader.h"
#include "pictures/full_screen_pcx.h"
#include "pictures/ilbm_viewer.h"
#include "pictures/pcx_header.h"
#include "pictures/pcx_probe.h"
#include "pictures/pcx_viewer.h"
#include "platform/pc/machine.h"
#include "platform/runtime/cp437.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/dos_files.h"
#include "platform/runtime/dos_names.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/runtime.h"
#include "shell/menu_catalogue.h"

namespace app {
namespace {

using host::ExitStatus;

using pictures::FileBytes;
using pictures::PictureSample;
using platform::String255;

constexpr std::size_t kTitleEndColumn = 73;
constexpr std::size_t kFileNameColumns = 12;
constexpr int kHeapExhausted = 203;

// Where the report goes: standard output, or the text the window's --watch note is made of.
std::FILE* report = stdout;

std::string Utf8(std::string_view cp437) { return platform::Utf8FromCp437(cp437); }

constexpr int kAccessDenied = 5;  // the DOS error of a name that is there but no file

struct Problem {
  std::string where;  // UTF-8
  std::string what;
};

// Host names on the disk that DOS does not see as they are written (they leave the status
// alone): a name cut or changed to reach it as 8.3, a name no DOS name reaches, a name whose 8.3
// form opens another file. Subfolders are gone through as far as DOS paths reach (64 characters).
void AddNameNotes(const std::string& dosFolder, std::vector<Problem>& notes) {
  const std::string hostPrefix = dosFolder.empty() ? "" : Utf8(dosFolder) + "/";
  for (const platform::DiskName& name : platform::ListDiskNames(dosFolder)) {
    const std::string where = hostPrefix + name.hostName;
    if (!name.dosName) {
      notes.push_back({where, "no DOS name reaches this file"});
      continue;
    }
    if (!name.chosen) {
      notes.push_back({where, "DOS opens another file of this name as " + Utf8(*name.dosName)});
      continue;
    }
    if (!name.dosValid)
      notes.push_back({where, "not a DOS name: DOS opens it as " + Utf8(*name.dosName)});
    const std::string below = dosFolder.empty() ? *name.dosName : dosFolder + "\\" + *name.dosName;
    if (below.size() <= platform::kDosPathLimit) AddNameNotes(below, notes);
  }
}

std::vector<Problem> NameNotes() {
  std::vector<Problem> notes;
  AddNameNotes("", notes);
  return notes;
}

// Host names that lose their 8.3 name to another file of their folder, looked up by the name a
// menu entry writes. Each folder is listed once, so an entry costs the same whatever the disk
// holds.
class OpenedInsteadIndex {
 public:
  // When `requested` writes the host name of such a file: the host name DOS opens instead.
  std::optional<std::string> Find(const String255& requested) {
    const std::string_view name = requested.view();
    const std::size_t slash = name.find_last_of("\\/");
    const std::string folder(slash == std::string_view::npos ? "" : name.substr(0, slash));
    auto [entry, added] = folders_.try_emplace(folder);
    if (added) entry->second = ListLosers(folder);
    const auto loser = entry->second.find(platform::DosUpper(name.substr(slash + 1)));
    if (loser == entry->second.end()) return std::nullopt;
    return loser->second;
  }

 private:
  // name as written (upper case, CP437) -> host name of the file that wins its 8.3 name
  using Losers = std::unordered_map<std::string, std::string>;

  static std::string Written(const platform::DiskName& name) {
    return platform::DosUpper(platform::Cp437(name.hostName));
  }

  static Losers ListLosers(const std::string& folder) {
    const std::vector<platform::DiskName> names = platform::ListDiskNames(folder);
    std::unordered_map<std::string, const platform::DiskName*> winners;  // by 8.3 name
    for (const platform::DiskName& name : names)
      if (name.chosen) winners.emplace(*name.dosName, &name);
    Losers losers;
    for (const platform::DiskName& loser : names) {
      if (loser.chosen || !loser.dosName) continue;
      const auto winner = winners.find(*loser.dosName);
      const std::string written = Written(loser);
      if (winner != winners.end() && Written(*winner->second) != written)
        losers.try_emplace(written, winner->second->hostName);
    }
    return losers;
  }

  std::map<std::string, Losers> folders_;  // by folder as written
};

// A file of the disk opened with the I/O check off, closed when it goes; Open() tells whether it
// could be opened.
template <class FileRecord>
class OpenedFile {
 public:
  explicit OpenedFile(std::string_view dosName) {
    platform::IoChecksOff checksOff;
    platform::Assign(file_, dosName);
    if constexpr (std::is_same_v<FileRecord, platform::File>) {
      platform::Reset(file_, 1);
    } else {
      platform::Reset(file_);
    }
    open_ = platform::IOResult() == 0;
  }
  ~OpenedFile() {
    platform::IoChecksOff checksOff;
    if (open_) platform::Close(file_);
  }
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;

  bool Open() const { return open_; }

 protected:
  FileRecord file_;
  bool open_ = false;
};

// An untyped file of the disk, read in pieces.
class DiskFile : public OpenedFile<platform::File> {
 public:
  using OpenedFile::OpenedFile;

  std::size_t SizeBytes() {
    platform::IoChecksOff checksOff;
    return std::size_t(std::max<std::int32_t>(0, platform::FileSize(file_)));
  }
  FileBytes Read(std::size_t at, std::size_t count) {
    platform::IoChecksOff checksOff;
    FileBytes bytes(count);
    std::uint32_t done = 0;
    platform::Seek(file_, std::int32_t(at));
    platform::BlockRead(file_, bytes.data(), std::uint32_t(count), done);
    bytes.resize(done);
    return bytes;
  }
};

std::optional<PictureSample> SamplePicture(std::string_view dosName) {
  DiskFile file(dosName);
  if (!file.Open()) return std::nullopt;
  const std::size_t size = file.SizeBytes();
  const std::size_t tail = std::min(size, PictureSample::kTailBytes);
  return PictureSample{size, file.Read(0, std::min(size, PictureSample::kHeadBytes)),
                       file.Read(size - tail, tail)};
}

// The lines of a text file as the run-time reads them (at most 255 characters each, the rest of
// a longer line skipped), one at a time. Notes a line feed without a carriage return before it
// in the characters read: the run-time takes it for a character of the line, editors for a line
// end.
class DosLines : public OpenedFile<platform::TextFile> {
 public:
  using OpenedFile::OpenedFile;

  bool SawBareLineFeed() const { return sawBareLineFeed_; }

  // The next line; false at the end of the file.
  bool Next(String255& line) {
    if (!open_ || platform::Eof(file_)) return false;
    char chars[255];
    const std::size_t count = platform::ReadLineChars(file_, chars, sizeof chars);
    line.Assign(std::string_view(chars, count));
    if (line.view().find('\n') != std::string_view::npos) sawBareLineFeed_ = true;
    platform::ReadLn(file_);
    return true;
  }

 private:
  bool sawBareLineFeed_ = false;
};

const char* const kBareLineFeeds = "line ends without CR: DOS reads the lines as one";

// How the text-mode lister finds an article: the first line equal to its name, then the first
// "*Ende*" after that; it stores the lines after the name, the end line too.
enum class ArticleState { Missing, Unended, Complete };
struct Article {
  ArticleState state = ArticleState::Missing;
  std::size_t storedLines = 0;
};

// The findings of one file's lines: the first few of each sort (problem, note) kept, the rest
// counted. They are reported once the file's encoding is known: the widths of a file that is not
// in code page 437 say nothing.
class LineFindings {
 public:
  static constexpr std::size_t kKept = 3;

  void Add(const std::optional<Finding>& finding) {
    if (!finding) return;
    Sort& sort = sorts_[finding->note ? 1 : 0];
    if (sort.kept.size() < kKept) {
      sort.kept.push_back(*finding);
    } else {
      ++sort.more;
    }
  }

  // Each finding kept, then one line for the rest of each sort.
  Findings All(std::string_view file) const {
    Findings all;
    for (const Sort& sort : sorts_) {
      all.insert(all.end(), sort.kept.begin(), sort.kept.end());
      if (sort.more > 0) {
        all.push_back({Utf8(file), std::to_string(sort.more) + " more lines like the ones above",
                       sort.kept.front().note});
      }
    }
    return all;
  }

 private:
  struct Sort {
    Findings kept;
    std::size_t more = 0;
  };
  Sort sorts_[2];
};

class Checker {
 public:
  Checker(std::string diskLabel, const platform::MachineConfig& machine)
      : diskLabel_(std::move(diskLabel)), machine_(machine) {}

  int problemCount = 0;

  void Add(const std::string& where, const std::string& what) {
    std::fprintf(report, "  %s: %s\n", where.c_str(), what.c_str());
    ++problemCount;
  }
  void Report(const Finding& finding) {
    if (finding.note) {
      std::fprintf(report, "  note: %s: %s\n", finding.where.c_str(), finding.what.c_str());
    } else {
      Add(finding.where, finding.what);
    }
  }
  // What the lines of `file` showed, led by what its encoding is if not code page 437.
  void ReportLines(std::string_view file, const EncodingScan& encoding, const LineFindings& lines) {
    const std::optional<Finding> found = encoding.Result(file, diskLabel_);
    if (found) Report(*found);
    if (found && !found->note) return;
    for (const Finding& finding : lines.All(file)) Report(finding);
  }

  // Runs one check; a program stop inside it is a problem of `where`, and the machine is reset
  // for the next one.
  void Guarded(const std::string& where, const std::function<void()>& check) {
    try {
      check();
    } catch (const platform::ProgramStop& stop) {
      Add(where, "the program stops here with run-time error " + std::to_string(stop.exitCode) +
                     (stop.exitCode == kHeapExhausted ? ": the memory is not enough" : ""));
    } catch (const std::bad_alloc&) {
      throw;  // the host is out of memory; not a fault of the input
    } catch (const std::exception& error) {
      Add(where, std::string("cannot be checked: ") + error.what());
    }
    ResetMachineAndProgram(machine_);
  }

  void CheckMenu() {
    DosLines lines("menu.dat");
    if (!lines.Open()) return Add("menu.dat", "missing (run-time error 2 at the start)");
    if (!ReadCatalogue()) return;
    budget_.emplace(machine_.memoryKb, platform::GetHeapStats().bytesInUse);
    if (shell::catalogue.entryCount == 0) Add("menu.dat", "holds no entry");
    articles_ = FindArticles();
    std::size_t lineNumber = 0;
    EncodingScan encoding;
    for (const shell::MenuEntry* entry = shell::catalogue.head; entry; entry = entry->next) {
      String255 line;
      lines.Next(line);
      encoding.Feed(line.view(), ++lineNumber);
      if (const std::optional<Finding> blank = BlankInMenuName(line.view(), lineNumber))
        Report(*blank);
      CheckEntry(*entry, line, int(lineNumber));
    }
    for (String255 rest; lines.Next(rest);) {
    }
    if (lines.SawBareLineFeed()) Add("menu.dat", kBareLineFeeds);
    ReportLines("menu.dat", encoding, {});
    shell::ReleaseMenuCatalogue();
  }

  // The budget line, once the catalogue could be read.
  void SumUpMemory() {
    if (budget_) Report(budget_->Summary());
  }

  void CheckMenuPicture() {
    const std::optional<PictureSample> file = SamplePicture("bestmenu.pcx");
    if (!file) return Add("bestmenu.pcx", "missing (\"Lesefehler in Datei\" at the start)");
    for (const std::string& what : pictures::ProbeMenuBackground(*file).problems)
      Add("bestmenu.pcx", what);
    for (const std::string& what : MenuContrastProblems(*file)) Add("bestmenu.pcx", what);
  }

  void CheckModule(const char* name, const std::string& where) {
    std::size_t size = 0;
    {
      DiskFile file(name);
      if (!file.Open()) return Add(where, "missing: the button stays silent");
      size = file.SizeBytes();
    }
    const std::uint8_t result = music::LoadModule(String255(name));
    if (result == 2) Add(where, "does not fit in memory: the button stays silent");
    if (result == 1) Add(where, "cannot be opened");
    if (result == 0) {
      for (const std::string& what : music::LoadedModuleProblems(size)) Add(where, what);
      if (budget_) budget_->Module(where, platform::GetHeapStats().bytesInUse);
      if (const std::optional<Finding> effects = PlayedEffects(where)) Report(*effects);
      music::ReleaseSong();
    }
  }

  // The effects the player passes over in the patterns the song plays, as loaded.
  static std::optional<Finding> PlayedEffects(const std::string& where) {
    std::set<std::uint8_t> played;
    for (int at = 0; at < music::PlayedSongPositions(music::song); ++at)
      played.insert(music::song.orderTable[at]);
    IgnoredEffects effects;
    for (std::uint8_t pattern : played) {
      if (pattern < music::kPatternSlots && music::song.patterns[pattern])
        effects.Feed({music::song.patterns[pattern], music::kPatternBytes});
    }
    return effects.Result(where);
  }

 private:
  std::string diskLabel_;
  platform::MachineConfig machine_;
  std::optional<MemoryBudget> budget_;                      // once the catalogue is read
  std::optional<std::map<std::string, Article>> articles_;  // nullopt: no artikel.dat
  std::optional<ArticleFileScan> articleScan_;
  OpenedInsteadIndex openedInstead_;

  // The catalogue as the shell reads it; false (and the problem told) when it outgrows the heap.
  bool ReadCatalogue() {
    try {
      shell::ReadMenuCatalogue();
      return true;
    } catch (const platform::ProgramStop& stop) {
      if (stop.exitCode != kHeapExhausted) throw;
    }
    const std::size_t stopsAt = shell::catalogue.entryCount + 1u;
    Add(Position("menu.dat", stopsAt, 1),
        "the program stops here with run-time error 203 (memory): the catalogue outgrows the heap "
        "at this entry (each entry takes " +
            std::to_string(platform::ChargedBytes(shell::kMenuEntryBytes)) + " bytes, " +
            std::to_string(machine_.memoryKb) + " KB hold " + std::to_string(stopsAt - 1) +
            "); use fewer entries or give more --memory");
    return false;
  }

  // One pass over artikel.dat for every article the menu names.
  std::optional<std::map<std::string, Article>> FindArticles() {
    std::map<std::string, Article> articles;
    for (const shell::MenuEntry* entry = shell::catalogue.head; entry; entry = entry->next) {
      if (entry->action == shell::TextLister && !entry->fileName.empty())
        articles.emplace(std::string(entry->fileName.view()), Article{});
    }
    if (articles.empty()) return articles;
    DosLines lines("artikel.dat");
    if (!lines.Open()) return std::nullopt;
    std::vector<std::string> names;
    for (const auto& [name, article] : articles) names.push_back(name);
    articleScan_.emplace(names);
    EncodingScan encoding;
    LineFindings widths;
    std::size_t lineNumber = 0;
    std::vector<Article*> unended;
    for (String255 line; lines.Next(line);) {
      encoding.Feed(line.view(), ++lineNumber);
      articleScan_->Feed(line.view(), lineNumber);
      widths.Add(ArticleLineWidth(line.view(), lineNumber));
      for (Article* article : unended) ++article->storedLines;
      if (line == "*Ende*") {
        for (Article* article : unended) article->state = ArticleState::Complete;
        unended.clear();
      }
      const auto found = articles.find(std::string(line.view()));
      if (found != articles.end() && found->second.state == ArticleState::Missing) {
        found->second.state = ArticleState::Unended;
        unended.push_back(&found->second);
      }
    }
    ReportLines("artikel.dat", encoding, widths);
    for (const Finding& endLine : articleScan_->EndLineFindings()) Report(endLine);
    if (lines.SawBareLineFeed()) Add("artikel.dat", kBareLineFeeds);
    return articles;
  }

  void CheckEntry(const shell::MenuEntry& entry, const String255& line, int lineNumber) {
    const std::string where = "menu.dat line " + std::to_string(lineNumber) + " (" +
                              Utf8(line.view().substr(0, 1)) + " " + Utf8(entry.fileName.view()) +
                              ")";
    const std::string_view text = line.view();
    if (text.size() > kTitleEndColumn &&
        text.substr(kTitleEndColumn).find_first_not_of(' ') != std::string_view::npos) {
      Add(where, "title longer than 60 characters: it is cut after column 73");
    }
    if (entry.action == shell::NoAction) {
      // A byte-order mark in front of the first kind letter is the encoding's finding.
      if (lineNumber == 1 && text.starts_with(platform::kUtf8ByteOrderMark)) return;
      Add(where, text.empty() ? "empty line: the entry does nothing"
                              : "unknown kind \"" + Utf8(text.substr(0, 1)) + "\" (" +
                                    shell::KindLetters() + "): the entry does nothing");
      return;
    }
    if (entry.action == shell::PlainLine || entry.action == shell::Quit) return;
    if (entry.fileName.empty()) return Add(where, "no file name in columns 2 to 13");
    if (entry.action == shell::TextLister) return CheckArticle(where, entry.fileName);
    const String255 name = entry.action == shell::FullScreenPicture
                               ? pictures::FullScreenPcxName(entry.fileName)
                               : entry.fileName;
    if (const std::optional<std::string> instead = openedInstead_.Find(name))
      Add(where, "DOS opens " + *instead + " under this name, not " + Utf8(name.view()));
    if (entry.action == shell::GraphicsLister) {
      return CheckTextFile(where, name, entry.fileName, text);
    }
    const std::optional<PictureSample> file = SamplePicture(name.view());
    if (!file) return AddMissing(where, name, entry.fileName, text);
    std::vector<std::string> found = shell::KindOfAction(entry.action)->probe(*file).problems;
    if (found.empty() &&
        (entry.action == shell::FullScreenPicture || entry.action == shell::PcxViewer)) {
      found = PictureFitProblems(line.view()[0], *file, Utf8(name.view()));
    }
    for (const std::string& what : found) Add(where, what);
    if (const std::optional<Finding> memory = PictureMemory(where, entry.action, *file))
      Report(*memory);
  }

  // The heap blocks each picture viewer takes for the picture.
  std::optional<Finding> PictureMemory(const std::string& where, std::uint8_t action,
                                       const PictureSample& file) {
    if (action == shell::FullScreenPicture)
      return budget_->Picture(where, {pictures::kFullScreenBufferBytes});
    if (action == shell::PcxViewer) {
      const bool palette = file.head.size() >= pictures::kPcxHeaderBytes &&
                           pictures::ReadPcxHeader(file.head.data()).bitsPerPixel == 8;
      return budget_->Picture(where, {pictures::kPcxHeaderBytes, pictures::kPcxReadBufferBytes,
                                      palette ? pictures::kPcxPaletteBytes : 0u});
    }
    const std::size_t block = file.sizeBytes + pictures::kIlbmSpareBytes;
    if (block > platform::kMaxBlockBytes) return std::nullopt;  // told already
    return budget_->Picture(where, {std::uint32_t(block)});
  }

  void CheckTextFile(const std::string& where, const String255& name, const String255& fileName,
                     std::string_view text) {
    DosLines lines(name.view());
    if (!lines.Open()) return AddMissing(where, name, fileName, text);
    EncodingScan encoding;
    LineFindings widths;
    std::size_t lineNumber = 0;
    for (String255 line; lines.Next(line);) {
      encoding.Feed(line.view(), ++lineNumber);
      widths.Add(TextFileLineWidth(name.view(), line.view(), lineNumber));
    }
    ReportLines(name.view(), encoding, widths);
    if (lines.SawBareLineFeed()) Add(where, kBareLineFeeds);
    if (const std::optional<Finding> memory = budget_->TextFile(where, lineNumber)) Report(*memory);
  }

  void AddMissing(const std::string& where, const String255& name, const String255& fileName,
                  std::string_view text) {
    const bool cutName = fileName.size() == kFileNameColumns && text.size() > 13 && text[13] != ' ';
    if (platform::OpenDiskFile(name.view()).dosError == kAccessDenied)
      return Add(where, "file " + Utf8(name.view()) +
                            " cannot be read: a folder, a device or a pipe (run-time error 5)");
    Add(where, "file " + Utf8(name.view()) + " is missing" +
                   (cutName ? " (is the name longer than 12 characters?)" : ""));
  }

  void CheckArticle(const std::string& where, const String255& name) {
    if (!articles_) return Add(where, "artikel.dat is missing");
    const Article article = articles_->at(std::string(name.view()));
    if (article.state == ArticleState::Missing)
      return Report(articleScan_->MissingArticle(where, name.view()));
    if (article.state == ArticleState::Unended)
      Add(where, "the article does not end with *Ende*: it runs to the end of the file");
    if (const std::optional<Finding> cut = budget_->Article(where, article.storedLines))
      Report(*cut);
  }
};

}  // namespace

int RunCheckCommand(const std::filesystem::path& disk, const std::string& subfolder,
                    const platform::MachineConfig& machine) {
  std::error_code error;
  if (!std::filesystem::is_directory(disk, error) && !IsArchivePath(disk)) {
    const bool exists = std::filesystem::exists(disk, error);
    std::fprintf(stderr, "diskmag check: %s %s\n", disk.string().c_str(),
                 exists ? "is not a folder" : "does not exist");
    return Code(ExitStatus::Refused);
  }
  return CheckMountedDisk(disk.string(), MountDisk(disk, subfolder, true), machine);
}

namespace {

volatile std::sig_atomic_t watchStopped = 0;

void StopWatching(int) { watchStopped = 1; }

}  // namespace

int RunCheckWatch(const std::filesystem::path& disk, const std::string& subfolder,
                  const platform::MachineConfig& machine) {
  std::unique_ptr<DiskWatch> watch;
  try {
    watch = std::make_unique<DiskWatch>(disk);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "diskmag check: %s\n", error.what());
    return Code(ExitStatus::Refused);
  }
  struct sigaction stop {};
  stop.sa_handler = StopWatching;
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  watchStopped = 0;
  int status = RunCheckCommand(disk, subfolder, machine);
  std::printf("watching %s for changes (Ctrl+C ends)\n", disk.string().c_str());
  std::fflush(stdout);
  while (!watchStopped) {
    const std::optional<std::vector<std::string>> changed =
        watch->WaitForChange(std::chrono::milliseconds(500));
    if (!changed) continue;
    std::string names;
    for (const std::string& name : *changed) names += (names.empty() ? "" : ", ") + name;
    std::printf("\nchanged: %s\n", names.c_str());
    try {
      status = RunCheckCommand(disk, subfolder, machine);
    } catch (const DiskRefusal& refusal) {
      std::printf("  %s\n", refusal.what());
      status = Code(ExitStatus::Refused);
    }
    std::fflush(stdout);
  }
  return status;
}

CheckReport CheckMountedDiskToText(const std::string& label, const MountedDisk& mounted,
                                   const platform::MachineConfig& machine) {
  char* text = nullptr;
  std::size_t size = 0;
  report = ::open_memstream(&text, &size);
  if (!report) throw std::bad_alloc();
  CheckReport result;
  try {
    result.status = CheckMountedDisk(label, mounted, machine);
  } catch (...) {
    std::fclose(report);
    std::free(text);
    report = stdout;
    throw;
  }
  std::fclose(report);
  report = stdout;
  result.text.assign(text, size);
  std::free(text);
  return result;
}

int CheckMountedDisk(const std::string& label, const MountedDisk& mounted,
                     const platform::MachineConfig& machine) {
  ResetMachineAndProgram(machine);
  std::fprintf(report, "diskmag check: %s\n", label.c_str());
  for (const Problem& note : NameNotes())
    std::fprintf(report, "  note: %s: %s\n", note.where.c_str(), note.what.c_str());
  for (const std::string& entry : mounted.duplicates)
    std::fprintf(report, "  note: %s: stored more than once in the archive; the last one is read\n",
                 entry.c_str());
  Checker checker(label, machine);
  for (const std::string& entry : mounted.unreachable)
    checker.Add(entry,
                "no DOS name reaches this archive entry (an absolute path, a \"..\" component, a "
                "name too long or too deep for DOS, a device or a link leading out)");
  for (const std::string& entry : mounted.damaged)
    checker.Add(entry, "this archive entry is damaged");
  for (const platform::FatImageFault& fault : mounted.imageFaults)
    checker.Add(fault.path, "the disk image's file system is damaged here: " + fault.what);
  checker.Guarded("menu.dat", [&] { checker.CheckMenu(); });
  checker.Guarded("bestmenu.pcx", [&] { checker.CheckMenuPicture(); });
  for (const char* button : {"1", "2"}) {
    const std::string name = std::string("mod") + button + ".mod";
    const std::string where = name + " (music button " + button + ")";
    checker.Guarded(where, [&] { checker.CheckModule(name.c_str(), where); });
  }
  checker.SumUpMemory();
  if (checker.problemCount == 0) {
    std::fprintf(report, "no problems found\n");
    return Code(ExitStatus::Success);
  }
  std::fprintf(report, "%d %s found\n", checker.problemCount,
               checker.problemCount == 1 ? "problem" : "problems");
  return Code(ExitStatus::CommandFailed);
}

}  // namespace app
