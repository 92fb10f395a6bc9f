#include "app/installed_data.h"

namespace app {

namespace fs = std::filesystem;

fs::path InstalledDataFile(std::string_view buildPath, std::string_view sharePath) {
  std::error_code error;
  const fs::path binaryFolder = fs::read_symlink("/proc/self/exe", error).parent_path();
  for (const fs::path& candidate :
       {binaryFolder / buildPath, binaryFolder.parent_path() / "share/diskmag" / sharePath}) {
    if (fs::is_regular_file(candidate, error)) return candidate;
  }
  return {};
}

}  // namespace app
