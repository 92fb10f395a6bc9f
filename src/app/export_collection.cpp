// The collection's export in order: the disks found and given folder names (sorted by their path
// in SOURCE, so that every run and every shard names them alike), OUT checked, each disk's
// content digest compared with the previous run's, the changed disks exported by child processes
// into staging folders that are then renamed into place beneath OUT's descriptor, and last the
// shelf and collection.json (or, for a shard, its part).

#include "app/export_collection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "app/export_collection_play.h"
#include "app/export_collection_search.h"
#include "app/export_collection_site.h"
#include "app/export_files.h"
#include "app/export_jobs.h"
#include "app/sha256.h"
#include "host/common/exit_status.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using host::ExitStatus;
using Json = nlohmann::ordered_json;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return char(std::tolower(c)); });
  return text;
}

bool HoldsMenu(const fs::path& folder) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (Lower(entry.path().filename().string()) == "menu.dat" && entry.is_regular_file(error))
      return true;
  }
  return false;
}

// An archive or a floppy image, told by its first bytes (the names of a collection's other
// files, README.TXT or a cover scan, say nothing).
bool IsDiskFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::string head(512, '\0');
  file.read(head.data(), std::streamsize(head.size()));
  head.resize(std::size_t(file.gcount()));
  const auto at = [&](std::size_t offset, std::string_view magic) {
    return head.size() >= offset + magic.size() && head.compare(offset, magic.size(), magic) == 0;
  };
  static constexpr std::string_view kMagics[] = {"PK\x03\x04",
                                                 "\x1f\x8b",
                                                 "\xfd"
                                                 "7zXZ",
                                                 "BZh",
                                                 "7z\xbc\xaf",
                                                 "Rar!",
                                                 "\x28\xb5\x2f\xfd"};
  for (std::string_view magic : kMagics) {
    if (at(0, magic)) return true;
  }
  const bool floppyBoot = head.size() == 512 && at(510, "\x55\xaa");
  return at(257, "ustar") || at(2, "-lh") || floppyBoot;
}

// The folder name of a disk: its path in SOURCE with '/' as '-', an archive's or image's
// suffixes left off.
std::string FolderName(const fs::path& relative, bool file) {
  fs::path named = relative;
  if (file) {
    named.replace_extension();
    if (Lower(named.extension().string()) == ".tar") named.replace_extension();
  }
  std::string name = named.generic_string();
  std::replace(name.begin(), name.end(), '/', '-');
  return SafeFileName(name);
}

std::vector<SourceDisk> FindDisks(const fs::path& source) {
  std::vector<SourceDisk> disks;
  std::error_code error;
  for (auto walk = fs::recursive_directory_iterator(source, error);
       walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    const fs::path& path = walk->path();
    const bool hidden = path.filename().string().starts_with(".");
    const bool folder = walk->is_directory(error) && !walk->is_symlink(error);
    if (hidden || (folder && HoldsMenu(path)) || !folder) walk.disable_recursion_pending();
    if (hidden) continue;
    const bool file = !folder && walk->is_regular_file(error);
    if ((folder && HoldsMenu(path)) || (file && IsDiskFile(path)))
      disks.push_back({fs::relative(path, source).generic_string(), path, {}});
  }
  std::sort(disks.begin(), disks.end(),
            [](const SourceDisk& a, const SourceDisk& b) { return a.source < b.source; });
  std::set<std::string> used;
  for (SourceDisk& disk : disks) {
    disk.folder = FolderName(disk.source, fs::is_regular_file(disk.path, error));
    while (used.contains(disk.folder) || disk.folder.starts_with(".")) disk.folder += "_";
    used.insert(disk.folder);
  }
  return disks;
}

void DigestFile(Sha256& digest, const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::vector<char> block(1 << 16);
  while (file.read(block.data(), std::streamsize(block.size())) || file.gcount() > 0)
    digest.Update(block.data(), std::size_t(file.gcount()));
}

// The SHA-256 of an archive's bytes, or of a folder's files' paths and bytes in path order.
std::string ContentDigest(const fs::path& path) {
  Sha256 digest;
  std::error_code error;
  if (fs::is_directory(path, error)) {
    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path, error)) {
      if (entry.is_regular_file(error)) files.push_back(fs::relative(entry.path(), path).string());
    }
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
      digest.Update(file.c_str(), file.size() + 1);
      DigestFile(digest, path / file);
    }
  } else {
    DigestFile(digest, path);
  }
  return digest.Hex();
}

// The issues of the part files in OUT, by part number; `shards` the number of parts they name
// (~0 when they name different numbers).
std::map<unsigned, std::vector<IssueRecord>> ReadParts(const SiteFolder& site, unsigned& shards) {
  std::map<unsigned, std::vector<IssueRecord>> parts;
  for (const std::string& name : site.Names()) {
    unsigned shard = 0, count = 0;
    if (!ParsePartName(name, shard, count)) continue;
    shards = shards == 0 || shards == count ? count : ~0u;
    parts[shard] = IssuesFromJson(site.Read(name));
  }
  return parts;
}

std::string MachineArgument(const char* name, unsigned value) {
  return std::string("--") + name + "=" + std::to_string(value);
}

std::vector<std::string> MachineArguments(const platform::MachineConfig& machine) {
  std::vector<std::string> arguments{MachineArgument("memory", machine.memoryKb)};
  char port[16];
  std::snprintf(port, sizeof port, "%x", unsigned(machine.soundBlasterBase));
  arguments.push_back(std::string("--sb-port=") + port);
  if (!machine.soundCardPresent) arguments.push_back("--no-sound-card");
  if (!machine.mousePresent) arguments.push_back("--no-mouse");
  return arguments;
}

// What a failed child printed (the one-disk export's reason), on one line.
std::string Reason(const ChildOutcome& outcome) {
  std::string text;
  std::size_t start = 0;
  while (start < outcome.output.size()) {
    std::size_t end = outcome.output.find('\n', start);
    if (end == std::string::npos) end = outcome.output.size();
    std::string line = outcome.output.substr(start, end - start);
    line.erase(0, line.find_first_not_of(' '));
    if (!line.empty() && !line.starts_with("Run \"diskmag --help\""))
      text += (text.empty() ? "" : " ") + line;
    start = end + 1;
  }
  if (text.empty()) text = "the export ended with status " + std::to_string(outcome.status);
  return text;
}

// Exports `todo` into their folders; the issues' records, the worst status.
int ExportDisks(SiteFolder& site, const std::vector<SourceDisk>& todo,
                const platform::MachineConfig& machine, unsigned jobs, bool playable,
                std::map<std::string, IssueRecord>& records) {
  std::vector<ChildJob> childJobs;
  for (const SourceDisk& disk : todo) {
    site.RemoveTree(StagingName(disk.folder));
    ChildJob job{disk.source, {"export"}};
    for (const std::string& argument : MachineArguments(machine)) job.arguments.push_back(argument);
    job.arguments.push_back(disk.path.string());
    job.arguments.push_back((site.Root() / StagingName(disk.folder)).string());
    childJobs.push_back(std::move(job));
  }
  const std::vector<ChildOutcome> outcomes =
      RunChildJobs(childJobs, jobs == 0 ? AvailableCores() : jobs);
  int worst = 0;
  for (std::size_t i = 0; i < todo.size(); ++i) {
    IssueRecord& record = records[todo[i].source];
    record.source = todo[i].source;
    record.folder = todo[i].folder;
    if (outcomes[i].status == 0) {
      const std::string staged = StagingName(todo[i].folder);
      FillFromCatalogue(record, site.Read(staged + "/catalogue.json"));
      record.problem.clear();
      record.play.clear();
      if (playable) {  // the disk as the page fetches it
        WriteDiskForPage(todo[i].path, site.Root() / staged, record.title);
        record.play = PlayLink(todo[i].folder);
      }
      site.ReplaceTree(staged, todo[i].folder);
      continue;
    }
    // A disk that no longer exports keeps no pages of what it was; its empty digest makes the
    // next run try it again.
    site.RemoveTree(StagingName(todo[i].folder));
    site.RemoveTree(todo[i].folder);
    record = IssueRecord{todo[i].source, todo[i].folder, {}, {}, {}, {}, {}, Reason(outcomes[i])};
    const int status = outcomes[i].status == Code(ExitStatus::OutputFailed)
                           ? Code(ExitStatus::OutputFailed)
                           : Code(ExitStatus::CommandFailed);
    worst = std::max(worst, status);
  }
  return worst;
}

void PrintSummary(const std::vector<IssueRecord>& issues, std::size_t exported,
                  const fs::path& out) {
  std::size_t problems = 0;
  for (const IssueRecord& issue : issues) problems += issue.problem.empty() ? 0 : 1;
  std::printf(
      "diskmag export: %zu issues (%zu exported, %zu unchanged, %zu with problems), "
      "written to %s\n",
      issues.size(), exported, issues.size() - exported, problems, out.string().c_str());
  for (const IssueRecord& issue : issues) {
    if (!issue.problem.empty())
      std::printf("  %s: %s\n", issue.source.c_str(), issue.problem.c_str());
  }
}

int RefuseOut(const fs::path& out, const std::string& why) {
  std::fprintf(stderr, "diskmag export: %s cannot take the collection's export:\n  %s\n",
               out.string().c_str(), why.c_str());
  return Code(ExitStatus::CommandFailed);
}

// Why OUT cannot take the export; empty when it is missing, empty or a previous export.
std::string OutRefusal(const fs::path& source, const fs::path& out) {
  std::error_code error;
  if (PathInside(out, source))
    return out.string() + " lies inside the collection " + source.string();
  if (fs::is_symlink(fs::symlink_status(out, error)))
    return out.string() + " is a link; the export writes only into a real folder";
  if (!fs::exists(out, error)) return {};
  if (!fs::is_directory(out, error)) return out.string() + " is a file, not a folder";
  if (fs::is_empty(out, error) || IsPreviousExport(out)) return {};
  return out.string() + " holds files and no collection.json of a previous export";
}

bool SameExports(const std::vector<IssueRecord>& a, const std::vector<IssueRecord>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](const IssueRecord& x, const IssueRecord& y) {
                      return x.source == y.source && x.folder == y.folder && x.digest == y.digest &&
                             x.problem == y.problem;
                    });
}

// Removes the folders of `previous` issues that are gone, and writes the search, collection.json
// and the shelf (each only when its bytes change; the search's index, read from every issue's
// pages, only when an issue changed).
void PublishSite(SiteFolder& site, const std::vector<IssueRecord>& issues,
                 const std::vector<IssueRecord>& previous) {
  std::set<std::string> kept;
  for (const IssueRecord& issue : issues) kept.insert(issue.folder);
  for (const IssueRecord& issue : previous) {
    if (!kept.contains(issue.folder) && !issue.folder.empty() && !issue.folder.starts_with("."))
      site.RemoveTree(issue.folder);
  }
  if (const fs::path servedPage = ServedPagePath(); !servedPage.empty()) {
    WritePlayPage(site.Root(), servedPage);
  } else {
    site.RemoveTree("play");
  }
  const fs::path searchScript = SearchScriptPath();
  if (!searchScript.empty()) {
    std::ifstream script(searchScript, std::ios::binary);
    site.Replace("search.js", std::string(std::istreambuf_iterator<char>(script), {}));
    if (!SameExports(issues, previous) || site.Read("search-index.js").empty())
      site.Replace("search-index.js", SearchIndexScript(site, issues));
  } else {
    site.Remove("search.js");
    site.Remove("search-index.js");
  }
  site.Replace("collection.json", IssuesJson(issues, false));
  site.Replace("index.html", ShelfPage(issues, !searchScript.empty(), !ServedPagePath().empty()));
}

// Runs `step`; a file of OUT that cannot be written ends it with status 74.
template <typename Step>
int WritingOut(Step step) {
  try {
    return step();
  } catch (const ExportWriteError& failure) {
    std::fprintf(stderr, "diskmag export: %s\n", failure.what());
    return Code(ExitStatus::OutputFailed);
  }
}

int ExportCollection(const fs::path& source, const fs::path& out,
                     const platform::MachineConfig& machine, const CollectionOptions& options) {
  if (const std::string why = OutRefusal(source, out); !why.empty()) return RefuseOut(out, why);
  const std::vector<SourceDisk> disks = FindDisks(source);
  SiteFolder site(out);
  const std::vector<IssueRecord> previous = site.PreviousIssues();
  std::map<std::string, IssueRecord> records;
  std::vector<SourceDisk> todo;
  for (std::size_t i = 0; i < disks.size(); ++i) {
    if (options.shards != 0 && i % options.shards != options.shard - 1) continue;
    const SourceDisk& disk = disks[i];
    const std::string digest = ContentDigest(disk.path);
    const auto before = std::find_if(previous.begin(), previous.end(), [&](const IssueRecord& r) {
      return r.source == disk.source && r.folder == disk.folder;
    });
    if (before != previous.end() && before->digest == digest && !digest.empty() &&
        site.HoldsFolder(disk.folder)) {
      records[disk.source] = *before;
      continue;
    }
    records[disk.source].digest = digest;
    todo.push_back(disk);
  }
  const int status =
      ExportDisks(site, todo, machine, options.jobs, !ServedPagePath().empty(), records);
  std::vector<IssueRecord> issues;
  for (const auto& [name, record] : records) issues.push_back(record);
  if (options.shards != 0) {
    site.Replace(PartName(options.shard, options.shards), IssuesJson(issues, true));
  } else {
    PublishSite(site, issues, previous);
  }
  PrintSummary(issues, todo.size(), out);
  return status;
}

int MergeParts(const fs::path& out) {
  std::error_code error;
  if (!fs::is_directory(out, error))
    return RefuseOut(out, out.string() + " is no folder of a collection's export");
  SiteFolder site(out);
  unsigned shards = 0;
  const std::map<unsigned, std::vector<IssueRecord>> parts = ReadParts(site, shards);
  std::vector<IssueRecord> issues;
  if (shards == 0 || shards == ~0u)
    return RefuseOut(out, "it holds no parts of one --shard export");
  for (unsigned shard = 1; shard <= shards; ++shard) {
    const auto part = parts.find(shard);
    if (part == parts.end())
      return RefuseOut(out, "part " + std::to_string(shard) + " of " + std::to_string(shards) +
                                " is missing (" + PartName(shard, shards) + ")");
    issues.insert(issues.end(), part->second.begin(), part->second.end());
  }
  std::sort(issues.begin(), issues.end(),
            [](const IssueRecord& a, const IssueRecord& b) { return a.source < b.source; });
  PublishSite(site, issues, site.PreviousIssues());
  for (const auto& [shard, part] : parts) site.Remove(PartName(shard, shards));
  std::printf("diskmag export: %zu issues from %u parts, written to %s\n", issues.size(), shards,
              out.string().c_str());
  return Code(ExitStatus::Success);
}

}  // namespace

bool IsCollectionFolder(const fs::path& source) {
  std::error_code error;
  return fs::is_directory(source, error) && !HoldsMenu(source) && !FindDisks(source).empty();
}

int RunCollectionExport(const fs::path& source, const fs::path& out,
                        const platform::MachineConfig& machine, const CollectionOptions& options) {
  return WritingOut([&] { return ExportCollection(source, out, machine, options); });
}

int RunCollectionMerge(const fs::path& out) {
  return WritingOut([&] { return MergeParts(out); });
}

}  // namespace app
