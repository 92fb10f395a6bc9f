#include "app/check_music.h"

#include <algorithm>
#include <cstdio>

#include "music/sequencer.h"

namespace app {
namespace {

constexpr std::uint8_t kArpeggio = 0x0, kExtended = 0xE;
constexpr std::size_t kCellBytes = 4;

std::string EffectName(std::uint16_t key) {
  char text[8];
  if (key >= 0xE0) {
    std::snprintf(text, sizeof text, "E%X", key & 0x0F);
  } else {
    std::snprintf(text, sizeof text, "%X", key);
  }
  return text;
}

}  // namespace

void IgnoredEffects::Feed(std::span<const std::uint8_t> patternBytes) {
  for (std::size_t at = 0; at + kCellBytes <= patternBytes.size(); at += kCellBytes) {
    const std::uint8_t effect = patternBytes[at + 2] & 0x0F, parameter = patternBytes[at + 3];
    if (effect == kArpeggio && parameter == 0) continue;  // no effect at all
    const auto& played = music::kPlayedEffects;
    if (std::find(played.begin(), played.end(), effect) != played.end()) continue;
    ++cells_[effect == kExtended ? std::uint16_t(0xE0 | (parameter >> 4)) : effect];
  }
}

std::optional<Finding> IgnoredEffects::Result(const std::string& where) const {
  if (cells_.empty()) return std::nullopt;
  std::string counts;
  for (const auto& [key, cells] : cells_) {
    if (!counts.empty()) counts += ", ";
    counts += EffectName(key) + " in " + std::to_string(cells) + (cells == 1 ? " cell" : " cells");
  }
  return Finding{where,
                 "the player passes over these effects (it plays 1, 2, A, B, C, D and F): " +
                     counts + "; the music plays without them",
                 true};
}

}  // namespace app
