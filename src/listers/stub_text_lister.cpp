// Placeholder until the text-mode lister lands; deleted by it.
#include "listers/text_lister.h"
#include "listers/text_mode_font.h"
namespace listers {
void ShowArticle(const platform::String255&, std::uint8_t) {}
const std::array<std::uint8_t, 4096> TextModeFont{};
}  // namespace listers
