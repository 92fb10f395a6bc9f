// Placeholder until the graphics-mode lister lands; deleted by it.
#include "listers/graphics_lister.h"
namespace listers {
void ShowTextFile(const platform::String255&, std::uint8_t) {}
}  // namespace listers
