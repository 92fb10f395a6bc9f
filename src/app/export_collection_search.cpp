/*
 * Turns the exported issues into one script that carries a ready-made lunr index. AddIssue reads
 * each issue's catalogue and text files into documents, Words counts the words of their titles and
 * lines, and LunrIndex scores those counts. A document's position in the list is its reference in
 * the index, so the list and the index must be built from the same vector in the same order.
 */
#include "app/export_collection_search.h"

#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

#include "app/installed_data.h"
#include "platform/runtime/cp437.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// The position is the field number in LunrIndex: 0 for the title, 1 for the text.
constexpr const char* kFields[] = {"title", "text"};
constexpr std::size_t kLinesPerWord = 5;  // the lines named for a word in one document

// One searchable document: a page of an issue.
struct Document {
  std::string href, issue, title;
  std::vector<std::string> lines;  // the text's, for the text field
};

struct FieldWords {
  std::map<std::string, unsigned> counts;
  std::map<std::string, std::vector<unsigned>> lines;  // 1-based, at most kLinesPerWord
  // Counts repeats too, as the score weighs a word against the whole length of its field.
  unsigned length = 0;
};

// A code point of a letter of the Latin scripts or a digit, and its lower case.
bool IsWordCharacter(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7);
}

char32_t Lower(char32_t c) {
  // Capitals and small letters lie 0x20 apart in both ranges: Ä (0xC4) becomes ä (0xE4). 0xD7 is
  // the multiplication sign, not a letter.
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return c + 0x20;
  return c;
}

FieldWords Words(const std::vector<std::string>& lines) {
  FieldWords words;
  for (std::size_t line = 0; line < lines.size(); ++line) {
    for (const std::string& word : SearchWords(lines[line])) {
      ++words.counts[word];
      ++words.length;
      std::vector<unsigned>& at = words.lines[word];
      if (at.size() < kLinesPerWord && (at.empty() || at.back() != line + 1))
        at.push_back(unsigned(line + 1));
    }
  }
  return words;
}

// Keeps empty lines, so that line numbers match the file, but a final newline adds none:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::string TextFileOf(const Json& entry) {
  if (!entry.contains("files") || !entry["files"].is_array()) return {};
  for (const Json& file : entry["files"]) {
    if (file.is_object() && file.value("label", "") == "Text") return file.value("path", "");
  }
  return {};
}

// The issue's documents: its shelf entry (title and every menu title, headings too) and a page
// per entry.
void AddIssue(const SiteFolder& site, const IssueRecord& issue, std::vector<Document>& documents) {
  // Parsing without exceptions: a missing or broken catalogue yields a value that is no object,
  // and the issue is then found by its own title alone.
  const Json catalogue = Json::parse(site.Read(issue.folder + "/catalogue.json"), nullptr, false);
  Document menu{issue.folder + "/index.html", issue.title, issue.title, {}};
  if (catalogue.is_object() && catalogue.contains("entries") && catalogue["entries"].is_array()) {
    for (const Json& entry : catalogue["entries"]) {
      if (!entry.is_object()) continue;
      const std::string title = entry.value("title", "");
      // Added before the page is looked at, so headings without a page are searchable too. The
      // line number of a hit here is the entry's place in the menu.
      menu.lines.push_back(title);
      if (!entry["page"].is_string()) continue;
      Document page{issue.folder + "/" + entry["page"].get<std::string>(), issue.title, title, {}};
      if (const std::string text = TextFileOf(entry); !text.empty())
        page.lines = Lines(site.Read(issue.folder + "/" + text));
      documents.push_back(std::move(page));
    }
  }
  documents.push_back(std::move(menu));
}

double Rounded(double score) { return std::round(score * 1000) / 1000; }

// lunr's Index.toJSON of the documents, scored as lunr's builder scores (BM25, k1 1.2, b 0.75).
Json LunrIndex(const std::vector<Document>& documents) {
  // Two passes are needed: the score of a word depends on the average field length and on how many
  // documents hold the word, and both are known only after all documents are counted.
  std::vector<std::array<FieldWords, 2>> fields;
  double totalLength[2] = {0, 0};
  std::map<std::string, Json> postings;
  std::map<std::string, unsigned> termIndex;
  for (std::size_t ref = 0; ref < documents.size(); ++ref) {
    fields.push_back({Words({documents[ref].title}), Words(documents[ref].lines)});
    for (int field = 0; field < 2; ++field) {
      totalLength[field] += fields.back()[field].length;
      for (const auto& [word, count] : fields.back()[field].counts) {
        if (!termIndex.contains(word)) {
          termIndex.emplace(word, unsigned(termIndex.size()));
          postings[word] = Json{
              {"_index", termIndex[word]}, {"title", Json::object()}, {"text", Json::object()}};
        }
        Json metadata = Json::object();
        // Title hits carry empty metadata; text hits carry the noted lines, such as {"line": [3,
        // 7]}.
        if (field == 1) metadata["line"] = fields.back()[field].lines.at(word);
        postings[word][kFields[field]][std::to_string(ref)] = metadata;
      }
    }
  }
  const double count = double(documents.size());
  Json vectors = Json::array();
  for (std::size_t ref = 0; ref < documents.size(); ++ref) {
    for (int field = 0; field < 2; ++field) {
      const FieldWords& words = fields[ref][field];
      // Zero when no document has words in this field, but then the loop below has nothing to
      // divide.
      const double average = totalLength[field] / count;
      std::map<unsigned, double> elements;
      for (const auto& [word, tf] : words.counts) {
        const Json& posting = postings[word];
        // A document with the word in both title and text counts twice, so this can exceed the
        // number of documents. With 1 document and 2 postings the quotient below is -0.5 / 2.5 =
        // -0.2, and abs keeps the logarithm positive.
        const double withTerm = double(posting["title"].size() + posting["text"].size());
        const double idf = std::log(1 + std::abs((count - withTerm + 0.5) / (withTerm + 0.5)));
        // For a word in 1 of 10 documents idf is ln(1 + 9.5 / 1.5), about 1.992. Standing once in
        // a field of average length, it scores 1.992 * 2.2 / (1.2 + 1), again 1.992; a longer
        // field lowers that.
        const double score =
            idf * (2.2 * tf) / (1.2 * (0.25 + 0.75 * (words.length / average)) + tf);
        elements[termIndex[word]] = Rounded(score);
      }
      Json flat = Json::array();
      // lunr's vectors are flat lists of index and score in turn, sorted by index; the std::map
      // supplies that order.
      for (const auto& [index, score] : elements) {
        flat.push_back(index);
        flat.push_back(score);
      }
      vectors.push_back(
          Json::array({std::string(kFields[field]) + "/" + std::to_string(ref), flat}));
    }
  }
  Json inverted = Json::array();
  // lunr refuses words out of order when it loads an index, so the sorted order of the map matters
  // here.
  for (auto& [word, posting] : postings) inverted.push_back(Json::array({word, posting}));
  return {{"version", "2.3.9"},
          {"fields", Json::array({"title", "text"})},
          {"fieldVectors", vectors},
          {"invertedIndex", inverted},
          {"pipeline", Json::array()}};
}

}  // namespace

std::vector<std::string> SearchWords(const std::string& utf8) {
  std::vector<std::string> words;
  std::string word;
  for (std::size_t at = 0; at < utf8.size();) {
    // Moves `at` past the code point; the loop has no other step.
    const char32_t c = platform::DecodeUtf8(utf8, at);
    if (IsWordCharacter(c)) {
      platform::AppendUtf8(word, Lower(c));
    } else if (!word.empty()) {
      words.push_back(std::move(word));
      word.clear();
    }
  }
  // A text that ends in a word has no separator after it to store that word.
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::string SearchIndexScript(const SiteFolder& site, const std::vector<IssueRecord>& issues) {
  std::vector<Document> documents;
  for (const IssueRecord& issue : issues) {
    // Issues that could not be exported have no pages to find.
    if (issue.problem.empty()) AddIssue(site, issue, documents);
  }
  Json list = Json::array();
  for (const Document& document : documents)
    list.push_back(Json::array({document.href, document.issue, document.title}));
  const Json data{{"documents", list}, {"index", LunrIndex(documents)}};
  return "diskmagSearchData(" + data.dump() + ");\n";
}

fs::path SearchScriptPath() {
  return InstalledDataFile("collection-search.js", "collection-search.js");
}

}  // namespace app
