// The screenshots' folder from the desktop's user-dirs file, the environment and the home.

#include "host/common/pictures_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using host::PicturesFolderFromUserDirs;

// Checks how the screenshots' folder is chosen. The table feeds user-dirs texts straight to the
// parser with a made-up home, so these cases touch neither disk nor environment. The test after it
// runs the whole search in a temporary home, adding one source at a time, and puts HOME back at
// the end.
struct UserDirsCase {
  const char* name;
  const char* text;
  // No value means that the text names no usable folder and the search has to go on.
  std::optional<fs::path> expected;
};

// GoogleTest finds this by the argument's type and prints the case's name instead of its raw
// bytes.
void PrintTo(const UserDirsCase& c, std::ostream* os) { *os << c.name; }

class UserDirsTest : public ::testing::TestWithParam<UserDirsCase> {};

TEST_P(UserDirsTest, NamesThePicturesFolder) {
  EXPECT_EQ(PicturesFolderFromUserDirs(GetParam().text, "/home/anna"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Files, UserDirsTest,
    ::testing::Values(
        UserDirsCase{"German",
                     "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
                     "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
                     fs::path("/home/anna/Bilder")},
        UserDirsCase{"Absolute", "XDG_PICTURES_DIR=\"/data/fotos\"\n", fs::path("/data/fotos")},
        UserDirsCase{"LastWins", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"",
                     fs::path("/home/anna/B")},
        UserDirsCase{"SwitchedOff", "XDG_PICTURES_DIR=\"$HOME/\"\n", std::nullopt},
        UserDirsCase{"Commented", "# XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", std::nullopt},
        UserDirsCase{"RelativeIgnored", "XDG_PICTURES_DIR=\"Bilder\"\n", std::nullopt},
        UserDirsCase{"Unterminated", "XDG_PICTURES_DIR=\"$HOME/Bilder\n", std::nullopt},
        UserDirsCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The order: the user-dirs file, then XDG_PICTURES_DIR, then ~/Pictures; in a temporary home.
TEST(PicturesFolderTest, UserDirsThenTheVariableThenPictures) {
  const support::TempFolder folder("pictures-folder");
  const fs::path home = folder.path();
  fs::create_directories(home / ".config");
  // Copied into a string because the setenv below may invalidate the pointer that getenv returned.
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  const std::string oldConfig =
      std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("XDG_PICTURES_DIR");
  EXPECT_EQ(host::PicturesFolder(), home / "Pictures");
  setenv("XDG_PICTURES_DIR", "/tmp/elsewhere", 1);
  EXPECT_EQ(host::PicturesFolder(), fs::path("/tmp/elsewhere"));
  // The variable is still set here, so the result shows that the file outranks it. The unnamed
  // stream closes at the end of the statement, before the folder is looked up.
  std::ofstream(home / ".config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  EXPECT_EQ(host::PicturesFolder(), home / "Bilder");
  unsetenv("XDG_PICTURES_DIR");
  setenv("HOME", oldHome.c_str(), 1);
  setenv("XDG_CONFIG_HOME", oldConfig.c_str(), 1);
}

}  // namespace
