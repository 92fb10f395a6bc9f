// Placeholder until the text-mode lister lands; deleted by it.
#include "listers/text_lister.h"
namespace listers {
void ShowArticle(const platform::String255&, std::uint8_t) {}
}  // namespace listers
