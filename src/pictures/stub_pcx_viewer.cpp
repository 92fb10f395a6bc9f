// Placeholder until this viewer lands; deleted by it.
#include "pictures/pcx_viewer.h"
namespace pictures {
void ShowPcx(const platform::String255&) {}
}  // namespace pictures
