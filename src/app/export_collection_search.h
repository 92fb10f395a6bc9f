#pragma once
// The collection's full-text search: every entry's title and text (articles and text files, as
// the export wrote them to eNNN.txt) and every menu title, indexed here in the serialised form of
// the lunr library, which the shelf's script (collection-search.js, lunr bundled with it at build
// time) loads in the browser. Words are runs of letters and digits, lower-cased (the script
// splits a query alike); the lines a word stands on come with each hit, so that a result names
// the page and the line.

#include <filesystem>
#include <string>
#include <vector>

#include "app/export_collection_site.h"

namespace app {

// search-index.js: a script handing the documents and the index to the shelf's script.
std::string SearchIndexScript(const SiteFolder& site, const std::vector<IssueRecord>& issues);

// The words of a text, as the index and the query split it.
std::vector<std::string> SearchWords(const std::string& utf8);

// The shelf's script installed with the program (beside the binary in a build, in
// share/diskmag of its prefix when installed); empty when there is none.
std::filesystem::path SearchScriptPath();

}  // namespace app
