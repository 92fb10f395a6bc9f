/*
 * Estimates whether each disk entry fits in a PC's memory, without allocating anything. A budget
 * holds the machine's memory and the catalogue's bytes. Article, TextFile and Picture each weigh
 * one entry against what the catalogue leaves, as if it were the only one loaded, and return a
 * finding if it does not fit. They and Module also record the largest sizes seen, which Summary
 * reports, so it must be called after them.
 */
#include "app/check_memory.h"

#include "listers/graphics_lister_internal.h"
#include "listers/text_lister_internal.h"
#include "platform/runtime/heap.h"

namespace app {
namespace {

std::string Bytes(std::uint64_t bytes) { return std::to_string(bytes) + " bytes"; }

}  // namespace

// The min keeps the unsigned subtraction from wrapping: with 655360 bytes of memory and a
// catalogue of 700000, the result is 0.
std::uint64_t MemoryBudget::FreeBesideCatalogue() const {
  return memoryBytes_ - std::min(memoryBytes_, catalogueBytes_);
}

// Widening before the multiplication keeps large sizes from overflowing 32 bits; 640 KB becomes
// 655360 bytes.
MemoryBudget::MemoryBudget(std::uint32_t memoryKb, std::uint32_t catalogueBytes)
    : memoryBytes_(std::uint64_t(memoryKb) * 1024), catalogueBytes_(catalogueBytes) {}

// On a tie the first entry stays, and an entry of 0 bytes is never named.
void MemoryBudget::Remember(const std::string& where, std::uint64_t bytes) {
  if (bytes <= largestEntryBytes_) return;
  largestEntryBytes_ = bytes;
  largestEntry_ = where;
}

std::optional<Finding> MemoryBudget::Article(const std::string& where, std::size_t lineCount) {
  const std::uint64_t line = platform::ChargedBytes(listers::kArticleLineBytes);
  std::uint64_t free = FreeBesideCatalogue();
  std::size_t kept = 0;
  // Lines are taken one at a time while more than the reserve is free, so an article is shortened
  // where a text file would stop the program.
  while (kept < lineCount && free > listers::kArticleReserveBytes) {
    free -= std::min(free, line);
    ++kept;
  }
  // Only the kept lines count, since the cut ones take no heap.
  Remember(where, kept * line);
  if (kept == lineCount) return std::nullopt;
  return Finding{where, "the article is cut after " + std::to_string(kept) + " of its " +
                            std::to_string(lineCount) + " lines: each line takes " + Bytes(line) +
                            " of the heap, and " + Bytes(FreeBesideCatalogue()) +
                            " are left beside the catalogue; split the article or give more "
                            "--memory"};
}

std::optional<Finding> MemoryBudget::TextFile(const std::string& where, std::size_t lineCount) {
  const std::uint64_t bytes = lineCount * platform::ChargedBytes(listers::kTextFileLineBytes);
  Remember(where, bytes);
  if (catalogueBytes_ + bytes <= memoryBytes_) return std::nullopt;
  return Finding{where, "the program stops with run-time error 203 (memory): the " +
                            std::to_string(lineCount) + " lines take " + Bytes(bytes) + ", and " +
                            Bytes(FreeBesideCatalogue()) +
                            " are left beside the catalogue; split the file or give more "
                            "--memory"};
}

std::optional<Finding> MemoryBudget::Picture(const std::string& where,
                                             std::initializer_list<std::uint32_t> blocks) {
  std::uint64_t bytes = 0;
  // Each block is charged separately, because ChargedBytes applies to one allocation, not to their
  // sum.
  for (std::uint32_t block : blocks) bytes += platform::ChargedBytes(block);
  Remember(where, bytes);
  if (catalogueBytes_ + bytes <= memoryBytes_) return std::nullopt;
  return Finding{where, "the program stops with run-time error 203 (memory): the viewer needs " +
                            Bytes(bytes) + ", and " + Bytes(FreeBesideCatalogue()) +
                            " are left beside the catalogue; give more --memory"};
}

// Kept apart from Remember because a module's memory comes on top of the entry's while it plays.
void MemoryBudget::Module(const std::string& where, std::uint32_t heapBytes) {
  if (heapBytes <= largestModuleBytes_) return;
  largestModuleBytes_ = heapBytes;
  largestModule_ = where;
}

Finding MemoryBudget::Summary() const {
  const std::uint64_t used = catalogueBytes_ + largestEntryBytes_;
  std::string what =
      std::to_string(memoryBytes_ / 1024) + " KB: the catalogue takes " + Bytes(catalogueBytes_);
  if (!largestEntry_.empty())
    what += ", the largest entry (" + largestEntry_ + ") " + Bytes(largestEntryBytes_);
  what += ", leaving " +
          (used <= memoryBytes_ ? Bytes(memoryBytes_ - used) : std::string("nothing")) + " free";
  if (!largestModule_.empty()) {
    what += "; the larger module (" + largestModule_ + ") takes " + Bytes(largestModuleBytes_) +
            " while it plays";
    // Compares by adding, so it also holds when used alone already exceeds the memory.
    if (used + largestModuleBytes_ > memoryBytes_)
      what += ", so with it playing the largest entry is cut or stops the program";
  }
  return {"memory", what, true};
}

}  // namespace app
