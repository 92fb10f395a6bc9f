/*
 * Builds the shelf page and the collection's JSON, and keeps the files of an output folder up to
 * date. IssueRecord values link the steps: FillFromCatalogue fills them from an issue's catalogue,
 * IssuesJson stores them, IssuesFromJson reads them back, and ShelfPage renders them. SiteFolder
 * holds the folder open by descriptor and puts new files and trees in place by renaming them from
 * a hidden staging name. Failed writes and renames surface as ExportWriteError.
 */
#include "app/export_collection_site.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/export_files.h"
#include "app/export_html.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr const char* kFormat = "diskmag-collection";
constexpr const char* kPartFormat = "diskmag-collection-part";
constexpr const char* kPartPrefix = ".diskmag-part-";

// OrNull and OrEmpty are a pair: an empty field is stored as null, and null, a missing key or a
// value that is no string reads back as empty.
Json OrNull(const std::string& text) { return text.empty() ? Json(nullptr) : Json(text); }
std::string OrEmpty(const Json& json, const char* key) {
  return json.contains(key) && json[key].is_string() ? json[key].get<std::string>() : "";
}

}  // namespace

std::string ShelfPage(const std::vector<IssueRecord>& issues, bool searchable, bool playable) {
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Die Sammlung</title>\n<style>\n"
      "body{font-family:sans-serif;margin:2em;background:#f4f1ea;color:#222}\n"
      ".shelf{display:grid;grid-template-columns:repeat(auto-fill,minmax(220px,1fr));gap:1.5em}\n"
      ".issue img{width:100%;image-rendering:pixelated;border:1px solid #999}\n"
      ".issue h2{font-size:1.1em;margin:.4em 0}.issue p{margin:.2em 0;font-size:.9em}\n"
      ".problem{color:#a00}\n</style>\n</head>\n<body>\n<h1>Die Sammlung</h1>\n<p>" +
      std::to_string(issues.size()) + " Ausgaben</p>\n";
  // `searchable` decides both this form and the scripts at the end of the page, so it should be
  // true only if search.js and search-index.js are written beside the page. The form starts hidden
  // and a script has to reveal it.
  html += searchable
              ? "<form id=\"search\" hidden><input id=\"search-words\" type=\"search\" "
                "aria-label=\"Suchwörter\"> <button>Suchen</button></form>\n"
                "<p id=\"search-summary\"></p>\n<ol id=\"search-results\"></ol>\n"
              : "<p>Diese Ausgabe der Sammlung hat keine Suche: das Programm, das sie schrieb, "
                "fand sein Suchskript nicht.</p>\n";
  if (!playable)
    html +=
        "<p>Die Ausgaben lassen sich hier nicht spielen: das Programm, das die Sammlung "
        "schrieb, hatte seine Webseite nicht dabei.</p>\n";
  else
    html += "<p>Spielen geht nur, wenn ein Webserver die Sammlung ausliefert.</p>\n";
  html += "<div class=\"shelf\">\n";
  for (const IssueRecord& issue : issues) {
    // Escaped once here, as the title goes into element text as well as into the cover's alt
    // attribute.
    const std::string title = HtmlEscaped(issue.title.empty() ? issue.source : issue.title);
    html += "<div class=\"issue\">\n";
    // An issue with a problem gets no link, cover or play button, since its page is null in the
    // JSON as well.
    if (!issue.problem.empty()) {
      html += "<h2>" + title + "</h2>\n<p class=\"problem\">Diese Ausgabe lässt sich nicht " +
              "ausgeben: " + HtmlEscaped(issue.problem) + "</p>\n";
    } else {
      const std::string link = HtmlEscaped(issue.folder) + "/index.html";
      if (!issue.cover.empty())
        html += "<a href=\"" + link + "\"><img src=\"" + HtmlEscaped(issue.cover) +
                "\" alt=\"Das Menü von " + title + "\" loading=\"lazy\"></a>\n";
      html += "<h2><a href=\"" + link + "\">" + title + "</a></h2>\n";
      if (!issue.description.empty()) html += "<p>" + HtmlEscaped(issue.description) + "</p>\n";
      if (!issue.play.empty())
        html += "<p><a class=\"play\" href=\"" + HtmlEscaped(issue.play) + "\">Spielen</a></p>\n";
    }
    html += "<p class=\"source\">" + HtmlEscaped(issue.source) + "</p>\n</div>\n";
  }
  html += "</div>\n";
  // search.js goes first, because search-index.js consists of a single call to diskmagSearchData.
  if (searchable)
    html += "<script src=\"search.js\"></script>\n<script src=\"search-index.js\"></script>\n";
  return html + "</body>\n</html>\n";
}

// The whole collection and a part differ in the format name alone, so IssuesFromJson can read
// both.
std::string IssuesJson(const std::vector<IssueRecord>& issues, bool part) {
  Json list = Json::array();
  for (const IssueRecord& issue : issues)
    list.push_back({{"source", issue.source},
                    {"folder", issue.folder},
                    {"digest", issue.digest},
                    {"title", issue.title},
                    {"description", issue.description},
                    {"cover", OrNull(issue.cover)},
                    {"play", OrNull(issue.play)},
                    {"page", issue.problem.empty() ? Json(issue.folder + "/index.html") : Json()},
                    {"problem", OrNull(issue.problem)}});
  const Json json{{"format", part ? kPartFormat : kFormat}, {"version", 1}, {"issues", list}};
  return json.dump(2) + "\n";
}

// Does not check the format name; PreviousIssues does so before calling. Text that is no such JSON
// gives an empty list. "page" is not read back, as it follows from the folder and the problem.
std::vector<IssueRecord> IssuesFromJson(const std::string& text) {
  std::vector<IssueRecord> issues;
  const Json json = Json::parse(text, nullptr, false);
  if (!json.is_object() || !json.contains("issues") || !json["issues"].is_array()) return issues;
  for (const Json& issue : json["issues"]) {
    if (!issue.is_object()) continue;
    // The values are matched by position, so their order must be that of the fields in
    // IssueRecord.
    issues.push_back({OrEmpty(issue, "source"), OrEmpty(issue, "folder"), OrEmpty(issue, "digest"),
                      OrEmpty(issue, "title"), OrEmpty(issue, "description"),
                      OrEmpty(issue, "cover"), OrEmpty(issue, "play"), OrEmpty(issue, "problem")});
  }
  return issues;
}

// Needs issue.folder set beforehand, as the cover's path starts with it. A catalogue that cannot
// be parsed leaves the record untouched.
void FillFromCatalogue(IssueRecord& issue, const std::string& catalogueJson) {
  const Json catalogue = Json::parse(catalogueJson, nullptr, false);
  if (!catalogue.is_object()) return;
  issue.title = OrEmpty(catalogue, "title");
  if (issue.title.empty()) issue.title = OrEmpty(catalogue, "disk");
  issue.description = OrEmpty(catalogue, "description");
  if (issue.description.empty() && catalogue.contains("entries") &&
      catalogue["entries"].is_array()) {
    // The first titles of the menu tell what the issue holds.
    int named = 0;
    for (const Json& entry : catalogue["entries"]) {
      const std::string title = entry.is_object() ? OrEmpty(entry, "title") : "";
      // Stops adding after three titles: A, B, C and D give "A · B · C". Entries of kind "n" are
      // passed over and do not count towards the three.
      if (title.empty() || OrEmpty(entry, "kind") == "n" || named == 3) continue;
      issue.description += (named++ ? " · " : "") + title;
    }
  }
  // Cleared first, so that a record filled before does not keep a cover its catalogue no longer
  // names.
  issue.cover.clear();
  if (catalogue.contains("menu") && catalogue["menu"].is_object() &&
      catalogue["menu"].contains("screen") && catalogue["menu"]["screen"].is_object())
    issue.cover = issue.folder + "/" + OrEmpty(catalogue["menu"]["screen"], "path");
}

std::string StagingName(const std::string& folder) { return "." + folder + ".staged"; }

// Part 2 of 4 is named .diskmag-part-2-of-4.json.
std::string PartName(unsigned shard, unsigned shards) {
  return kPartPrefix + std::to_string(shard) + "-of-" + std::to_string(shards) + ".json";
}

bool ParsePartName(const std::string& name, unsigned& shard, unsigned& shards) {
  char end = 0;
  // sscanf is lenient about leading zeros, signs and trailing text, so the name is rebuilt from
  // the numbers and compared. "02-of-4" scans as 2 and 4 but does not match the rebuilt "2-of-4".
  // Both outputs may have changed even when the result is false.
  return name.starts_with(kPartPrefix) &&
         std::sscanf(name.c_str() + std::strlen(kPartPrefix), "%u-of-%u.jso%c", &shard, &shards,
                     &end) == 3 &&
         end == 'n' && name == PartName(shard, shards);
}

// The name of a part is proof enough, while a collection.json must also carry the collection's
// format name. A folder that is missing or cannot be listed gives false.
bool IsPreviousExport(const fs::path& out) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(out, error)) {
    unsigned shard = 0, shards = 0;
    const std::string name = entry.path().filename().string();
    if (ParsePartName(name, shard, shards)) return true;
    // is_regular_file follows links, hence the separate test for a link.
    if (name == "collection.json" && entry.is_regular_file(error) && !entry.is_symlink(error)) {
      std::ifstream file(entry.path());
      const Json json = Json::parse(file, nullptr, false);
      if (json.is_object() && json.value("format", "") == kFormat) return true;
    }
  }
  return false;
}

SiteFolder::SiteFolder(const fs::path& out) : root_(out) {
  std::error_code error;
  // An error is ignored here because the open below fails if there is no folder, and reports it.
  fs::create_directories(out, error);
  // With O_NOFOLLOW a link as the last component of `out` is refused rather than followed.
  fd_ = ::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd_ < 0) Fail(".", errno);
}

SiteFolder::~SiteFolder() {
  if (fd_ >= 0) ::close(fd_);
}

void SiteFolder::Fail(const std::string& name, int error) const {
  throw ExportWriteError((root_ / name).string() + ": " + std::strerror(error));
}

// Sorted, since the order of a directory listing is unspecified. Hidden names, such as parts and
// staged leftovers, are included.
std::vector<std::string> SiteFolder::Names() const {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(root_, error))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A file that cannot be opened reads as empty, so callers cannot tell it from an empty file by the
// result.
std::string SiteFolder::Read(const std::string& path) const {
  const int fd = ::openat(fd_, path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  std::string bytes;
  char block[65536];
  for (ssize_t count; (count = ::read(fd, block, sizeof block)) > 0;)
    bytes.append(block, std::size_t(count));
  ::close(fd);
  return bytes;
}

// A link to a folder does not count as a folder.
bool SiteFolder::HoldsFolder(const std::string& name) const {
  struct stat status {};
  return ::fstatat(fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

// `name` must be a direct child of the folder: the staging name puts a dot before the whole
// string, which would change the first folder of a longer path. The rename swaps the finished file
// in at once, so a reader sees the old or the new content, never half of it.
void SiteFolder::Replace(const std::string& name, const std::string& bytes) {
  struct stat status {};
  // Unchanged content is not written again. The file must be seen to exist first, because Read
  // returns the same empty string for a missing file and would otherwise keep an empty one from
  // being created.
  if (::fstatat(fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode) &&
      Read(name) == bytes)
    return;
  // A leftover from an interrupted run is removed, or O_EXCL would make the open fail.
  const std::string staged = "." + name + ".staged";
  ::unlinkat(fd_, staged.c_str(), 0);
  const int fd =
      ::openat(fd_, staged.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) Fail(staged, errno);
  for (std::size_t done = 0; done < bytes.size();) {
    // write may take fewer bytes than offered, so the loop goes on from what was taken.
    const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (count < 0) {
      // Saved before the cleanup, whose own calls may overwrite errno.
      const int error = errno;
      ::close(fd);
      ::unlinkat(fd_, staged.c_str(), 0);
      Fail(staged, error);
    }
    done += std::size_t(count);
  }
  // The rename runs only if close succeeded, since close can still report a failed write.
  if (::close(fd) != 0 || ::renameat(fd_, staged.c_str(), fd_, name.c_str()) != 0) {
    const int error = errno;
    ::unlinkat(fd_, staged.c_str(), 0);
    Fail(name, error);
  }
}

// A name that is already gone counts as removed.
void SiteFolder::Remove(const std::string& name) {
  if (::unlinkat(fd_, name.c_str(), 0) != 0 && errno != ENOENT) Fail(name, errno);
}

void SiteFolder::RemoveTree(const std::string& name) {
  struct stat status {};
  if (::fstatat(fd_, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return;
  std::error_code error;
  fs::remove_all(root_ / name, error);  // removes links, never what they lead to
  if (error) Fail(name, error.value());
}

// `staged` must be a complete tree within this folder; afterwards that name is free again.
void SiteFolder::ReplaceTree(const std::string& staged, const std::string& name) {
  if (HoldsFolder(name)) {
    // A plain rename cannot replace a folder that has content. The exchange swaps both names in
    // one step, so `name` is never missing, and the old tree ends up under `staged`, where it is
    // deleted.
    if (::renameat2(fd_, staged.c_str(), fd_, name.c_str(), RENAME_EXCHANGE) != 0)
      Fail(name, errno);
    RemoveTree(staged);
    return;
  }
  // Whatever else holds the name, a file or a link, has to go before a folder can be renamed to
  // it.
  RemoveTree(name);
  if (::renameat(fd_, staged.c_str(), fd_, name.c_str()) != 0) Fail(name, errno);
}

std::vector<IssueRecord> SiteFolder::PreviousIssues() const {
  const std::string text = Read("collection.json");
  const Json json = Json::parse(text, nullptr, false);
  // A missing file, broken JSON or the format of a part all count as no previous issues.
  if (!json.is_object() || json.value("format", "") != kFormat) return {};
  return IssuesFromJson(text);
}

}  // namespace app
