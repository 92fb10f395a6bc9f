#pragma once
// The effects of a module's pattern cells that the player passes over, counted per effect (the
// extended effects E0–EF each on their own), for a note of `diskmag check`: the music plays, but
// not as its author wrote it.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "app/check_text.h"

namespace app {

class IgnoredEffects {
 public:
  // The cells of one or more patterns (4 bytes each).
  void Feed(std::span<const std::uint8_t> patternBytes);
  std::optional<Finding> Result(const std::string& where) const;

 private:
  std::map<std::uint16_t, std::size_t> cells_;  // effect (E0h–EFh for Ex) → cells
};

}  // namespace app
