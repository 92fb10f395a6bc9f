// Placeholder until this viewer lands; deleted by it.
#include "pictures/full_screen_pcx.h"
namespace pictures {
void ShowFullScreenPcx(const platform::String255&) {}
}  // namespace pictures
