#pragma once
// A fresh folder of a test's own under the system's temporary folder, removed with its contents
// when the holder goes. The name comes from mkdtemp, so tests that run side by side (also the
// same test in two builds at once) never share one.

#include <filesystem>
#include <string_view>

namespace support {

class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix);  // "diskmag-PREFIX-XXXXXX"
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace support
