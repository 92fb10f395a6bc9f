// Placeholder until the built-in demo disk lands; deleted by it.
#include <cstdio>

#include "app/demo_disk_source.h"

namespace app {

bool MountBuiltInDemoDisk() { return false; }

bool WriteBuiltInDemoDisk(const std::filesystem::path&) {
  std::fprintf(stderr, "diskmag: this build has no built-in demo disk\n");
  return false;
}

}  // namespace app
