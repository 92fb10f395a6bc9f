/*
 * Searches the host key table for both key handling and help text, with the same test of place, so
 * a key is found and listed under one rule.
 */
#include "host/common/host_keys.h"

#include <algorithm>

namespace host {
namespace {

bool WorksIn(const HostKey& row, KeyPlace place) {
  // The places are bits: Both is 3 and so meets Window (1) and Page (2).
  return (std::uint8_t(row.place) & std::uint8_t(place)) != 0;
}

int ModifiersAsked(const HostKey& row) { return int(row.ctrl) + int(row.alt) + int(row.shift); }

}  // namespace

KeyAction FindHostKey(std::string_view key, KeyModifiers modifiers, KeyPlace place) {
  const HostKey* found = nullptr;
  for (const HostKey& row : kHostKeys) {
    if (row.key != key || !WorksIn(row, place)) continue;
    if ((row.ctrl && !modifiers.ctrl) || (row.alt && !modifiers.alt) ||
        (row.shift && !modifiers.shift))
      continue;
    // Shift+F12 fits both F12 rows and takes the one asking for Shift; on a tie the earlier row
    // stays.
    if (found == nullptr || ModifiersAsked(row) > ModifiersAsked(*found)) found = &row;
  }
  return found != nullptr ? found->action : KeyAction::None;
}

std::string HostKeysText(std::string_view indent, std::size_t keyColumn, KeyPlace place) {
  std::string text;
  for (const HostKey& row : kHostKeys) {
    if (row.keys.empty() || !WorksIn(row, place)) continue;
    std::string line = std::string(indent) + std::string(row.keys);
    line.resize(std::max(line.size() + 1, keyColumn), ' ');
    text += line + std::string(row.help) + "\n";
  }
  return text;
}

}  // namespace host
