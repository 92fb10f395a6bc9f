#pragma once
// The collection's site in OUT: its issues' records (collection.json, and one part file per
// shard of a --shard export), the shelf page, and the changes to OUT, all made beneath one
// descriptor of it: a file is written under a staging name and renamed over its own only when
// its bytes changed; an issue's folder is exported under a staging name and exchanged with the
// old one. Failures to write throw ExportWriteError.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace app {

struct SourceDisk {
  std::string source;  // the path in SOURCE, '/' separated
  std::filesystem::path path;
  std::string folder;  // its folder in OUT
};

struct IssueRecord {
  std::string source, folder;
  std::string digest;  // of the disk's content when exported; empty when the export failed
  std::string title, description;
  std::string cover;    // the menu's picture, relative to OUT; empty when none
  std::string play;     // the web page's link that runs it; empty when the site has no page
  std::string problem;  // why the disk has no pages; empty when it has them
};

// index.html: every issue with its cover, title, description and Play link, and the search box
// when the site has the search's script; without the web page it says that nothing plays.
std::string ShelfPage(const std::vector<IssueRecord>& issues, bool searchable, bool playable);
std::string IssuesJson(const std::vector<IssueRecord>& issues, bool part);
std::vector<IssueRecord> IssuesFromJson(const std::string& text);
// Title, description and cover from the issue's catalogue.json.
void FillFromCatalogue(IssueRecord& issue, const std::string& catalogueJson);
std::string StagingName(const std::string& folder);
std::string PartName(unsigned shard, unsigned shards);
// The shard numbers and count of a part file's name; false for another name.
bool ParsePartName(const std::string& name, unsigned& shard, unsigned& shards);
// True for a folder holding this program's collection.json or a part of a --shard export.
bool IsPreviousExport(const std::filesystem::path& out);

class SiteFolder {
 public:
  // Opens OUT, made (with its parents) when missing.
  explicit SiteFolder(const std::filesystem::path& out);
  ~SiteFolder();
  SiteFolder(const SiteFolder&) = delete;
  SiteFolder& operator=(const SiteFolder&) = delete;

  const std::filesystem::path& Root() const { return root_; }
  std::vector<std::string> Names() const;
  // The bytes of a file beneath OUT; empty when there is none.
  std::string Read(const std::string& path) const;
  bool HoldsFolder(const std::string& name) const;
  // Gives `name` these bytes, unless it has them already.
  void Replace(const std::string& name, const std::string& bytes);
  void Remove(const std::string& name);
  void RemoveTree(const std::string& name);
  // Puts the staged folder in the place of `name` (exchanged with the old one, which goes).
  void ReplaceTree(const std::string& staged, const std::string& name);
  std::vector<IssueRecord> PreviousIssues() const;

 private:
  [[noreturn]] void Fail(const std::string& name, int error) const;

  std::filesystem::path root_;
  int fd_ = -1;
};

}  // namespace app
