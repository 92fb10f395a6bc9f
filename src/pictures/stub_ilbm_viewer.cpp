// Placeholder until this viewer lands; deleted by it.
#include "pictures/ilbm_viewer.h"
namespace pictures {
void ShowIlbm(const platform::String255&, bool, bool) {}
}  // namespace pictures
