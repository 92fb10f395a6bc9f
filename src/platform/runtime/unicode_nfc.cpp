// NFC in the three steps of its definition: full canonical decomposition, canonical ordering of
// combining marks by their class, and canonical composition of each starter with the marks that
// follow it unblocked. Hangul syllables decompose and compose by arithmetic, the rest through the
// generated tables (unicode_nfc_tables.h).

#include "platform/runtime/unicode_nfc.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "platform/runtime/unicode_nfc_tables.h"

namespace platform {
namespace {

constexpr char32_t kSyllableFirst = 0xAC00, kLeadFirst = 0x1100, kVowelFirst = 0x1161,
                   kTrailBase = 0x11A7;
constexpr char32_t kLeadCount = 19, kVowelCount = 21, kTrailCount = 28,
                   kVowelTrailCount = kVowelCount * kTrailCount,
                   kSyllableCount = kLeadCount * kVowelTrailCount;

std::uint8_t CombiningClass(char32_t c) {
  const CombiningClassRange* end = kCombiningClassRanges + kCombiningClassRangeCount;
  const CombiningClassRange* range =
      std::upper_bound(kCombiningClassRanges, end, c,
                       [](char32_t code, const CombiningClassRange& r) { return code < r.first; });
  if (range == kCombiningClassRanges || c > (--range)->last) return 0;
  return range->combiningClass;
}

void Decompose(char32_t c, std::u32string& out) {
  if (c >= kSyllableFirst && c < kSyllableFirst + kSyllableCount) {
    const char32_t s = c - kSyllableFirst;
    out += kLeadFirst + s / kVowelTrailCount;
    out += kVowelFirst + s % kVowelTrailCount / kTrailCount;
    if (s % kTrailCount != 0) out += kTrailBase + s % kTrailCount;
    return;
  }
  const CanonicalDecomposition* end = kCanonicalDecompositions + kCanonicalDecompositionCount;
  const CanonicalDecomposition* found = std::lower_bound(
      kCanonicalDecompositions, end, c,
      [](const CanonicalDecomposition& d, char32_t code) { return d.code < code; });
  if (found == end || found->code != c) {
    out += c;
    return;
  }
  Decompose(found->first, out);
  if (found->second != 0) Decompose(found->second, out);
}

// Each run of combining marks sorted by class, marks of the same class keeping their order.
void OrderMarks(std::u32string& text) {
  for (std::size_t i = 1; i < text.size(); ++i) {
    const std::uint8_t combiningClass = CombiningClass(text[i]);
    for (std::size_t j = i;
         combiningClass != 0 && j > 0 && CombiningClass(text[j - 1]) > combiningClass; --j)
      std::swap(text[j - 1], text[j]);
  }
}

// The precomposed code point of a starter and a following code point; 0 when there is none.
char32_t Compose(char32_t starter, char32_t next) {
  if (starter >= kLeadFirst && starter < kLeadFirst + kLeadCount && next >= kVowelFirst &&
      next < kVowelFirst + kVowelCount)
    return kSyllableFirst +
           ((starter - kLeadFirst) * kVowelCount + next - kVowelFirst) * kTrailCount;
  if (starter >= kSyllableFirst && starter < kSyllableFirst + kSyllableCount &&
      (starter - kSyllableFirst) % kTrailCount == 0 && next > kTrailBase &&
      next < kTrailBase + kTrailCount)
    return starter + (next - kTrailBase);
  static const auto compositions = [] {
    std::unordered_map<std::uint64_t, char32_t> pairs;
    for (std::size_t i = 0; i < kCanonicalDecompositionCount; ++i) {
      const CanonicalDecomposition& d = kCanonicalDecompositions[i];
      if (d.composes) pairs.emplace(std::uint64_t(d.first) << 32 | d.second, d.code);
    }
    return pairs;
  }();
  auto found = compositions.find(std::uint64_t(starter) << 32 | next);
  return found == compositions.end() ? 0 : found->second;
}

}  // namespace

std::u32string CanonicalComposition(std::u32string_view text) {
  std::u32string decomposed;
  for (char32_t c : text) Decompose(c, decomposed);
  OrderMarks(decomposed);
  std::u32string out;
  std::size_t starter = std::u32string::npos;
  int lastClass = 0;  // of the code point last appended; 0 right after the starter itself
  for (char32_t c : decomposed) {
    const int combiningClass = CombiningClass(c);
    if (starter != std::u32string::npos && (lastClass == 0 || lastClass < combiningClass)) {
      if (const char32_t composed = Compose(out[starter], c)) {
        out[starter] = composed;
        continue;
      }
    }
    if (combiningClass == 0) starter = out.size();
    lastClass = combiningClass;
    out += c;
  }
  return out;
}

}  // namespace platform
