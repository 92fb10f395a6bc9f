#pragma once
// What the entries of a disk cost the program's heap at the budget of --memory, worked out with
// the loaders' own figures (platform/runtime/heap.h rounds every block to 8 bytes): the catalogue
// stays on the heap all the time; an article's lines, a text file's lines, a picture's buffers and
// a module come on top of it. An article is cut where the lister stops reading (no more than its
// reserve free); a text file that does not fit stops the program with run-time error 203.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/check_text.h"

namespace app {

class MemoryBudget {
 public:
  // `catalogueBytes`: what the catalogue takes (the heap in use once it is read).
  MemoryBudget(std::uint32_t memoryKb, std::uint32_t catalogueBytes);

  // Each gives the problem of an entry that is cut or stops at this memory, and remembers the
  // largest entry. `lineCount` counts the lines the viewer stores (an article's end line too).
  std::optional<Finding> Article(const std::string& where, std::size_t lineCount);
  std::optional<Finding> TextFile(const std::string& where, std::size_t lineCount);
  // A picture viewer's blocks, in bytes asked of GetMem (each rounded here).
  std::optional<Finding> Picture(const std::string& where,
                                 std::initializer_list<std::uint32_t> blocks);
  // A module loaded (its heap in use, as the loader left it).
  void Module(const std::string& where, std::uint32_t heapBytes);

  // The budget line: the memory, the catalogue, the largest entry and what is left beside it, the
  // larger module.
  Finding Summary() const;

 private:
  void Remember(const std::string& where, std::uint64_t bytes);
  std::uint64_t FreeBesideCatalogue() const;

  std::uint64_t memoryBytes_, catalogueBytes_;
  std::string largestEntry_, largestModule_;
  std::uint64_t largestEntryBytes_ = 0, largestModuleBytes_ = 0;
};

}  // namespace app
