// diskmag export of a folder of disks, through the binary (the disks are exported by child
// processes of it): the site of a collection of a folder, a zip and a tar.xz; runs again after
// nothing, one disk or the set of disks changed; shards merged; refused outputs and broken disks.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/diskmag_process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Every file beneath `folder` with its inode and change time: what a run rewrote changes them.
std::map<std::string, std::string> Stamps(const fs::path& folder) {
  std::map<std::string, std::string> stamps;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    // lstat stamps a link itself, not what it points to. Folders are stamped as well, so a file
    // added to or removed from a sub-folder shows even if the other files stay as they were.
    struct stat status {};
    ::lstat(entry.path().c_str(), &status);
    // The inode tells a file replaced by a new one, the change time one written in place. Unlike
    // the modification time, the change time cannot be set back by a program that restores times.
    stamps[fs::relative(entry.path(), folder).string()] =
        std::to_string(status.st_ino) + "@" + std::to_string(status.st_ctim.tv_sec) + "." +
        std::to_string(status.st_ctim.tv_nsec);
  }
  return stamps;
}

// Every file beneath `folder` with its bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> contents;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    // Folders are left out, so an empty one goes unnoticed when two sites are compared. The
    // relative keys let sites under different roots be equal.
    if (entry.is_regular_file())
      contents[fs::relative(entry.path(), folder).string()] = support::ReadText(entry.path());
  }
  return contents;
}

// Each test gets its own fixture object, and so its own folder_, in which SetUp builds the
// collection `source`. Run and Shell both work from that folder, which is why the tests name their
// paths relative to it.
class CollectionExport : public ::testing::Test {
 protected:
  void SetUp() override {
    if (support::DiskmagBinary().empty()) GTEST_SKIP() << "DISKMAG_BINARY is set by ctest";
    // Three disks of the demo disk, told apart by their article's first word: a folder, a zip
    // in a subfolder and a tar.xz, beside a file that is no disk.
    Run("demo-disk d1 && diskmag demo-disk d2 && diskmag demo-disk d3");
    // The words must go in before the packing below, because the zip and the tar.xz take their
    // bytes from d2 and d3.
    MarkArticle("d1", "Ahornblatt");
    MarkArticle("d2", "Birkenrinde");
    MarkArticle("d3", "Zedernholz");
    // Both archives are made from within their disk's folder, so the files lie at the archive's
    // root and not beneath d2/ or d3/. The parentheses confine the cd to zip; tar runs from the
    // temporary folder again.
    Shell(
        "mkdir -p source/jahrgang && mv d1 source/eins && (cd d2 && zip -qr "
        "../source/jahrgang/zwei.zip .) && tar -C d3 -cJf source/drei.tar.xz . && "
        "echo Liesmich > source/README.TXT");
  }

  // The foreword's article made to start with a line of `word`.
  void MarkArticle(const std::string& disk, const std::string& word) {
    const fs::path article = folder_.path() / disk / "artikel.dat";
    std::string text = support::ReadText(article);
    const std::string name = "\r\nVORWORT\r\n";
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_NE(text.find(name), std::string::npos);
    text.insert(text.find(name) + name.size(), word + "\r\n");
    support::WriteText(article, text);
  }

  void Shell(const std::string& commandLine) {
    ASSERT_EQ(std::system(("cd '" + folder_.path().string() + "' && " + commandLine).c_str()), 0)
        << commandLine;
  }

  support::ProcessOutcome Run(const std::string& arguments) {
    const std::string binary = "'" + support::DiskmagBinary() + "'";
    std::string line = arguments;
    // The first command gets the binary in the return statement; this loop handles those after an
    // &&. Seven characters are replaced, which keeps the space before the arguments, and `at` then
    // skips the inserted path so that it is not searched itself.
    for (std::size_t at = 0; (at = line.find("diskmag ", at)) != std::string::npos;)
      line.replace(at, 7, binary), at += binary.size();
    return support::RunInFolder(folder_.path(), binary + " " + line);
  }

  // For runs that must succeed; tests that expect a failure call Run and check the status
  // themselves. EXPECT is used because ASSERT cannot return from a function that has a result.
  support::ProcessOutcome Export(const std::string& options = "", const std::string& out = "site") {
    const support::ProcessOutcome outcome = Run("export " + options + " source " + out);
    EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
    return outcome;
  }

  Json Collection(const std::string& out = "site") {
    return Json::parse(support::ReadText(folder_.path() / out / "collection.json"));
  }

  support::TempFolder folder_{"collection"};
};

TEST_F(CollectionExport, EveryDiskGetsItsFolderAndTheShelfLinksThem) {
  Export("-j 2");
  const Json collection = Collection();
  EXPECT_EQ(collection["format"], "diskmag-collection");
  ASSERT_EQ(collection["issues"].size(), 3u);
  // In the order of the source paths, which must hold although two jobs may finish in another
  // order. A folder's name is the path without its archive extension, .tar.xz dropped whole, and
  // with the slash turned into a hyphen.
  const char* folders[] = {"drei", "eins", "jahrgang-zwei"};
  const char* sources[] = {"drei.tar.xz", "eins", "jahrgang/zwei.zip"};
  const std::string shelf = support::ReadText(folder_.path() / "site/index.html");
  for (std::size_t i = 0; i < 3; ++i) {
    const Json& issue = collection["issues"][i];
    EXPECT_EQ(issue["source"], sources[i]);
    EXPECT_EQ(issue["folder"], folders[i]);
    EXPECT_EQ(issue["page"], std::string(folders[i]) + "/index.html");
    EXPECT_EQ(issue["cover"], std::string(folders[i]) + "/menu.png");
    EXPECT_TRUE(issue["problem"].is_null());
    EXPECT_TRUE(fs::is_regular_file(folder_.path() / "site" / folders[i] / "catalogue.json"));
    EXPECT_TRUE(fs::is_regular_file(folder_.path() / "site" / folders[i] / "menu.png"));
    EXPECT_NE(shelf.find("href=\"" + std::string(folders[i]) + "/index.html\""), std::string::npos);
    EXPECT_NE(shelf.find("src=\"" + std::string(folders[i]) + "/menu.png\""), std::string::npos);
  }
  // The word put into d2 alone shows that this folder was made from the zip and not from another
  // disk.
  EXPECT_NE(support::ReadText(folder_.path() / "site/jahrgang-zwei/e001.txt").find("Birkenrinde"),
            std::string::npos);
}

// The shelf as headless Chromium leaves it once loaded, with `query` in its address.
std::optional<std::string> ShelfDom(const fs::path& site, const std::string& query) {
  if (std::system("command -v chromium >/dev/null 2>&1") != 0) return std::nullopt;
  const support::TempFolder profile("chromium-profile");
  // The query goes into the address as it is, so it must be a plain word needing no escapes. The
  // DOM is written into the profile's folder, so it has to be read before `profile` goes out of
  // scope.
  const std::string command =
      "timeout 120 chromium --headless --no-sandbox --disable-gpu "
      "--user-data-dir='" +
      profile.path().string() + "' --dump-dom 'file://" +
      fs::absolute(site / "index.html").string() + "?q=" + query + "' 2>/dev/null >'" +
      profile.path().string() + "/dom'";
  // A browser that fails or runs into the 120 seconds also gives nullopt, so the caller skips.
  if (std::system(command.c_str()) != 0) return std::nullopt;
  return support::ReadText(profile.path() / "dom");
}

TEST_F(CollectionExport, SearchFindsAWordOfTheSecondDisksArticleWithItsPageAndLine) {
  Export();
  const std::optional<std::string> dom = ShelfDom(folder_.path() / "site", "Birkenrinde");
  if (!dom) GTEST_SKIP() << "no chromium";
  const std::size_t results = dom->find("<ol id=\"search-results\">");
  ASSERT_NE(results, std::string::npos) << *dom;
  // Only the result list is searched: the shelf links every disk elsewhere on the page, which
  // would defeat the checks that eins/ and drei/ are absent.
  const std::string list = dom->substr(results, dom->find("</ol>", results) - results);
  EXPECT_NE(list.find("href=\"jahrgang-zwei/e001.html#:~:text=birkenrinde\""), std::string::npos)
      << list;
  // MarkArticle put the word on the article's first line.
  EXPECT_NE(list.find("Zeile 1"), std::string::npos) << list;
  EXPECT_EQ(list.find("eins/"), std::string::npos) << list;
  EXPECT_EQ(list.find("drei/"), std::string::npos) << list;
}

TEST_F(CollectionExport, RunsAgainRewriteOnlyWhatChanged) {
  Export();
  std::map<std::string, std::string> first = Stamps(folder_.path() / "site");
  Export();
  EXPECT_EQ(Stamps(folder_.path() / "site"), first) << "nothing changed, nothing rewritten";

  MarkArticle("source/eins", "Eschenlaub");
  Export();
  std::map<std::string, std::string> third = Stamps(folder_.path() / "site");
  for (const auto& [path, stamp] : third) {
    // Matches the folder entry `eins` itself as well as the files beneath it.
    const bool changedDisk = path.starts_with("eins");
    const bool listsTheDisks = path == "collection.json" || path == "search-index.js";
    if (!changedDisk && !listsTheDisks) {
      // A path the first run did not have yields an empty stamp here, so an unexpected new file
      // fails too. The shelf's index.html is among the files that must stay untouched.
      EXPECT_EQ(first[path], stamp) << path;
    } else if (changedDisk && first.contains(path)) {
      EXPECT_NE(first[path], stamp) << path;
    }
  }
  EXPECT_NE(support::ReadText(folder_.path() / "site/eins/e001.txt").find("Eschenlaub"),
            std::string::npos);

  fs::remove(folder_.path() / "source/drei.tar.xz");
  Export();
  EXPECT_FALSE(fs::exists(folder_.path() / "site/drei"));
  EXPECT_EQ(Collection()["issues"].size(), 2u);
  EXPECT_EQ(support::ReadText(folder_.path() / "site/index.html").find("drei"), std::string::npos);
}

TEST_F(CollectionExport, ShardsMergedAreTheSiteOfOneRun) {
  Export();
  // The second shard runs first, into the folder the first then joins, so the result may not
  // depend on their order.
  Export("--shard 2/2", "parts");
  Export("--shard 1/2", "parts");
  const support::ProcessOutcome merged = Run("export --merge parts");
  ASSERT_EQ(merged.status, 0) << merged.err;
  // Whole maps are compared, so a file left over from the shards fails this as surely as a missing
  // or different one.
  EXPECT_EQ(Contents(folder_.path() / "parts"), Contents(folder_.path() / "site"));
}

TEST_F(CollectionExport, MergeRefusesAnIncompleteSetOfParts) {
  Export("--shard 1/3", "parts");
  const support::ProcessOutcome merged = Run("export --merge parts");
  EXPECT_EQ(merged.status, 1);
  EXPECT_NE(merged.err.find("part 2 of 3 is missing"), std::string::npos) << merged.err;
  EXPECT_FALSE(fs::exists(folder_.path() / "parts/index.html"));
}

TEST_F(CollectionExport, ABrokenDiskIsListedAndTheOthersAreExported) {
  // The signature that starts a zip, followed by nothing a zip holds. The space ends the \x04
  // escape.
  support::WriteText(folder_.path() / "source/kaputt.zip", "PK\x03\x04 no more");
  const support::ProcessOutcome outcome = Run("export source site");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.out.find("kaputt.zip: "), std::string::npos) << outcome.out;
  const Json collection = Collection();
  ASSERT_EQ(collection["issues"].size(), 4u);
  // kaputt.zip sorts after jahrgang/zwei.zip, hence the last of the four.
  EXPECT_FALSE(collection["issues"][3]["problem"].is_null());
  EXPECT_TRUE(fs::is_regular_file(folder_.path() / "site/eins/index.html"));
  EXPECT_FALSE(fs::exists(folder_.path() / "site/kaputt"));
}

TEST_F(CollectionExport, AnOutputOfOtherFilesIsRefusedAndKept) {
  fs::create_directories(folder_.path() / "other");
  support::WriteText(folder_.path() / "other/notes.txt", "mine");
  const support::ProcessOutcome outcome = Run("export source other");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_NE(outcome.err.find("no collection.json"), std::string::npos) << outcome.err;
  EXPECT_EQ(Contents(folder_.path() / "other").size(), 1u);

  const support::ProcessOutcome inside = Run("export source source/site");
  EXPECT_EQ(inside.status, 1);
  EXPECT_NE(inside.err.find("lies inside the collection"), std::string::npos) << inside.err;
}

struct UsageCase {
  const char* arguments;
  const char* message;
};

// Inheriting the fixture gives each case a real `source`, so that the arguments alone are at
// fault. WithParamInterface adds just the parameter, since CollectionExport already derives from
// testing::Test.
class CollectionUsage : public CollectionExport, public ::testing::WithParamInterface<UsageCase> {};

// Mistakes in the arguments end with 2, whereas refused outputs, broken disks and incomplete parts
// end with 1.
TEST_P(CollectionUsage, EndsWithStatus2) {
  const support::ProcessOutcome outcome = Run(GetParam().arguments);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find(GetParam().message), std::string::npos) << outcome.err;
}

INSTANTIATE_TEST_SUITE_P(
    Mistakes, CollectionUsage,
    ::testing::Values(UsageCase{"export --shard 3/2 source site", "K/N with 1 <= K <= N"},
                      UsageCase{"export --shard 1 source site", "K/N"},
                      UsageCase{"export --shard 1/2 source/eins site", "is one disk"},
                      UsageCase{"export --merge site more", "takes one folder"},
                      UsageCase{"export -j 0 source site", "--jobs"}));

}  // namespace
