/*
 * Looks for the pictures folder in one source after another and takes the first that yields a
 * path. An unset variable, a file that cannot be opened or a text without a usable entry just
 * moves the search on.
 */
#include "host/common/pictures_folder.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace host {
namespace {

namespace fs = std::filesystem;

// A variable set to an empty string counts as unset.
fs::path Variable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? fs::path(value) : fs::path();
}

// A file that fails to open reads as empty text, which the parser answers with nullopt.
std::string ReadText(const fs::path& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

std::optional<fs::path> PicturesFolderFromUserDirs(std::string_view text, const fs::path& home) {
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
  // The last usable line wins; malformed ones leave an earlier result standing.
  std::optional<fs::path> folder;
  while (!text.empty()) {
    std::string_view line = text.substr(0, text.find('\n'));
    // The last line may lack its '\n', and removing more than remains would be undefined.
    text.remove_prefix(std::min(text.size(), line.size() + 1));
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    const std::size_t end = line.find('"');
    if (end == std::string_view::npos) continue;
    std::string_view value = line.substr(0, end);
    fs::path path;
    if (value == "$HOME" || value == "$HOME/") {
      folder.reset();  // the desktop's way of switching the folder off
      continue;
    }
    if (value.starts_with("$HOME/")) {
      // Drops the slash too, since appending "/Bilder" would replace `home` instead of extending
      // it.
      path = home / std::string(value.substr(6));
    } else if (value.starts_with("/")) {
      path = std::string(value);
    } else {
      continue;  // the file allows no other forms
    }
    folder = path;
  }
  return folder;
}

fs::path PicturesFolder() {
  const fs::path home = Variable("HOME");
  fs::path configHome = Variable("XDG_CONFIG_HOME");
  if (configHome.empty() && !home.empty()) configHome = home / ".config";
  if (!configHome.empty()) {
    // A switched-off folder also gives nullopt, so the fallbacks below still apply.
    if (auto folder = PicturesFolderFromUserDirs(ReadText(configHome / "user-dirs.dirs"), home))
      return *folder;
  }
  if (fs::path pictures = Variable("XDG_PICTURES_DIR"); !pictures.empty()) return pictures;
  return home.empty() ? fs::path() : home / "Pictures";
}

}  // namespace host
