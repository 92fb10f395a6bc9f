#pragma once
// Where the window's screenshots go without --shot-dir: the desktop's pictures folder.

#include <filesystem>
#include <optional>
#include <string_view>

namespace host {

// XDG_PICTURES_DIR of a user-dirs.dirs file's text ("$HOME/Bilder" or an absolute path, in
// quotes); nothing when the file names none, or names the home itself (the folder switched off).
std::optional<std::filesystem::path> PicturesFolderFromUserDirs(std::string_view text,
                                                                const std::filesystem::path& home);

// The folder of the desktop's user-dirs file ($XDG_CONFIG_HOME/user-dirs.dirs, else
// ~/.config/user-dirs.dirs), then the XDG_PICTURES_DIR variable, then ~/Pictures; empty when
// there is no home.
std::filesystem::path PicturesFolder();

}  // namespace host
