// Placeholder until the graphics-mode lister lands; deleted by it.
#include "listers/graphics_lister.h"
#include "listers/lister_font_8x8.h"
namespace listers {
void ShowTextFile(const platform::String255&, std::uint8_t) {}
const std::array<std::uint8_t, 2048> ListerFont8x8{};
}  // namespace listers
