// The diskmag binary's window under a private Xvfb, driven as a user drives it: the title as the
// window manager reads it (xprop), the screenshot keys pressed through the X server (xdotool)
// into the pictures folder that a user-dirs file in a temporary home names, a failed screenshot,
// and SIGHUP as a clean stop. Skipped without Xvfb, xdotool or xprop.

#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/menu_fixture.h"
#include "support/pcx_fixture.h"
#include "support/temp_folder.h"
#include "support/virtual_display.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// How long a wait for the program (its window, a message, its exit) may take at most.
constexpr auto kDeadline = 60s;

std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
    pclose(pipe);
  }
  return text;
}

bool Installed(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null").c_str()) == 0;
}

std::string ReadText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

struct PngSize {
  unsigned width = 0, height = 0;
  bool operator==(const PngSize&) const = default;
};

PngSize SizeOf(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  PngSize size{image.width, image.height};
  png_image_free(&image);
  return size;
}

class WindowBinaryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    display = new support::VirtualDisplay;
    available = display->Start() && Installed("xdotool") && Installed("xprop");
  }
  static void TearDownTestSuite() {
    delete display;
    display = nullptr;
  }

  void SetUp() override {
    const char* binary = std::getenv("DISKMAG_BINARY");
    if (binary == nullptr) GTEST_SKIP() << "DISKMAG_BINARY is set by ctest";
    if (!available) GTEST_SKIP() << "needs Xvfb, xdotool and xprop";
    binary_ = binary;
    fs::create_directories(folder_ / "home" / ".config");
    fs::create_directories(folder_ / "Märzheft");
    WriteFile(folder_ / "Märzheft" / "menu.dat", fixtures::MenuFile(fixtures::NumberedEntries(3)));
    WriteFile(folder_ / "Märzheft" / "bestmenu.pcx",
              fixtures::MakePcxFile(fixtures::Planar16Picture(640, 480, 640, 480, [](int x, int y) {
                return std::uint8_t((x / 40 + y / 40) % 16);
              })));
  }
  void TearDown() override { Stop(SIGKILL); }

  void UserDirs(const std::string& picturesDir) {
    std::ofstream(folder_ / "home" / ".config" / "user-dirs.dirs")
        << "XDG_PICTURES_DIR=\"" << picturesDir << "\"\n";
  }

  // Starts diskmag with `arguments` in a window, in a temporary home, and waits for its window.
  std::string Start(const std::vector<std::string>& arguments) {
    pid_ = fork();
    if (pid_ == 0) {
      chdir(folder_.c_str());
      setenv("HOME", (folder_ / "home").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (folder_ / "home" / ".config").c_str(), 1);
      setenv("LC_ALL", locale_.c_str(), 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      unsetenv("XDG_PICTURES_DIR");
      std::freopen("out.txt", "w", stdout);
      std::freopen("err.txt", "w", stderr);
      std::vector<char*> argv{const_cast<char*>(binary_.c_str())};
      for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(binary_.c_str(), argv.data());
      _exit(127);
    }
    std::string window;
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (window.empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
      window = Output("xdotool search --pid " + std::to_string(pid_) +
                      " --class '^diskmag$' 2>/dev/null | head -n 1");
      while (!window.empty() && window.back() == '\n') window.pop_back();
    }
    return window;
  }

  void Key(const std::string& window, const std::string& key) {
    std::system(("xdotool windowfocus --sync " + window + " key " + key).c_str());
  }

  // Waits until the program's standard error holds `text`; whether it came.
  bool WaitForError(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (ReadText(folder_ / "err.txt").find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(20ms);
    }
    return true;
  }

  // Presses `key` and waits until the window says it saved screenshot number `number` into
  // `folder`; the PNG's size.
  PngSize Screenshot(const std::string& window, const std::string& key, const fs::path& folder,
                     int number) {
    char name[32];
    std::snprintf(name, sizeof name, "diskmag-%04d.png", number);
    Key(window, key);
    if (!WaitForError("/" + std::string(name) + "\n")) return {};
    return SizeOf(folder / name);
  }

  // Sends `signal` and returns the exit status (-1 when it did not exit within the deadline).
  int Stop(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (std::chrono::steady_clock::now() < deadline) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(50ms);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
  }

  static inline support::VirtualDisplay* display = nullptr;
  static inline bool available = false;
  std::string binary_;
  std::string locale_ = "C.UTF-8";  // the program's LC_ALL
  support::TempFolder temp_{"window-binary"};
  fs::path folder_ = temp_.path();
  pid_t pid_ = -1;
};

TEST_F(WindowBinaryTest, TitleNamesTheDiskInUtf8AndSighupStopsWithZero) {
  const std::string window = Start({"Märzheft"});
  ASSERT_FALSE(window.empty()) << ReadText(folder_ / "err.txt");
  const std::string names = Output("LC_ALL=C.UTF-8 xprop -id " + window + " WM_NAME _NET_WM_NAME");
  EXPECT_NE(names.find("_NET_WM_NAME(UTF8_STRING) = \"diskmag — Märzheft\""), std::string::npos)
      << names;
  EXPECT_NE(names.find("WM_NAME(UTF8_STRING) = \"diskmag — Märzheft\""), std::string::npos)
      << names;
  EXPECT_EQ(Stop(SIGHUP), 0);
}

// A locale without UTF-8 keeps the title's letters.
TEST_F(WindowBinaryTest, TitleKeepsItsLettersInTheCLocale) {
  locale_ = "C";
  const std::string window = Start({"Märzheft"});
  ASSERT_FALSE(window.empty()) << ReadText(folder_ / "err.txt");
  const std::string names = Output("LC_ALL=C.UTF-8 xprop -id " + window + " _NET_WM_NAME");
  EXPECT_NE(names.find("_NET_WM_NAME(UTF8_STRING) = \"diskmag — Märzheft\""), std::string::npos)
      << names;
  EXPECT_EQ(Stop(SIGHUP), 0);
}

// A folder name copied byte for byte from an old disk (Latin-1) shows its letters in the title.
TEST_F(WindowBinaryTest, TitleReadsALatin1FolderNameAsLatin1) {
  fs::rename(folder_ / "Märzheft", folder_ / "M\xE4rz");
  const std::string window = Start({"M\xE4rz"});
  ASSERT_FALSE(window.empty()) << ReadText(folder_ / "err.txt");
  const std::string names = Output("LC_ALL=C.UTF-8 xprop -id " + window + " _NET_WM_NAME");
  EXPECT_NE(names.find("_NET_WM_NAME(UTF8_STRING) = \"diskmag — März\""), std::string::npos)
      << names;
  EXPECT_EQ(Stop(SIGTERM), 0);
}

// The window sets its own 64×64 icon: the disk's dark blue at its middle, transparent in the cut
// corner.
TEST_F(WindowBinaryTest, WindowSetsItsOwnIcon) {
  const std::string window = Start({"Märzheft"});
  ASSERT_FALSE(window.empty()) << ReadText(folder_ / "err.txt");
  const std::string icon = Output("xprop -notype -id " + window + " 32c _NET_WM_ICON");
  const std::string prefix = "_NET_WM_ICON = ";
  ASSERT_TRUE(icon.starts_with(prefix)) << icon.substr(0, 200);
  std::vector<unsigned long> words;
  for (std::size_t at = prefix.size(); at < icon.size();) {
    std::size_t end = 0;
    words.push_back(std::stoul(icon.substr(at), &end));
    at += end;
    while (at < icon.size() && (icon[at] == ',' || icon[at] == ' ' || icon[at] == '\n')) ++at;
  }
  ASSERT_EQ(words.size(), 2u + 64 * 64);
  EXPECT_EQ(words[0], 64u);
  EXPECT_EQ(words[1], 64u);
  EXPECT_EQ(words[2 + 2 * 64 + 2] >> 24, 0u);      // outside the disk: transparent
  EXPECT_EQ(words[2 + 6 * 64 + 62] >> 24, 0u);     // the cut corner
  EXPECT_EQ(words[2 + 28 * 64 + 6], 0xFF1C2A6Bu);  // the disk's body, opaque
  EXPECT_EQ(Stop(SIGTERM), 0);
}

// A path to a disk's menu.dat in any case, as a file manager hands it over, opens its folder.
TEST_F(WindowBinaryTest, MenuFileOpensItsFolder) {
  fs::rename(folder_ / "Märzheft" / "menu.dat", folder_ / "Märzheft" / "MENU.DAT");
  const std::string window = Start({(folder_ / "Märzheft" / "MENU.DAT").string()});
  ASSERT_FALSE(window.empty()) << ReadText(folder_ / "err.txt");
  const std::string names = Output("LC_ALL=C.UTF-8 xprop -id " + window + " _NET_WM_NAME");
  EXPECT_NE(names.find("\"diskmag — Märzheft\""), std::string::npos) << names;
  EXPECT_EQ(Stop(SIGTERM), 0);
}

TEST_F(WindowBinaryTest, ViewsTitleNamesTheFile) {
  const std::string window = Start({"view", "Märzheft/bestmenu.pcx"});
  ASSERT_FALSE(window.empty()) << ReadText(folder_ / "err.txt");
  const std::string names = Output("LC_ALL=C.UTF-8 xprop -id " + window + " _NET_WM_NAME");
  EXPECT_NE(names.find("\"diskmag — bestmenu.pcx\""), std::string::npos) << names;
  EXPECT_EQ(Stop(SIGTERM), 0);
}

// Shift+F12 the screen itself, F12 as the window shows it (a 640×480 menu in a window at scale 2:
// 1280×960), numbered, into the folder the user-dirs file names. Shift+F12 is pressed until the
// screen is the menu's 640×480 (the program starts in text mode).
TEST_F(WindowBinaryTest, ScreenshotKeysSaveIntoTheUserDirsPicturesFolder) {
  UserDirs("$HOME/Bilder");
  const std::string window = Start({"--scale", "2", "Märzheft"});
  ASSERT_FALSE(window.empty()) << ReadText(folder_ / "err.txt");
  const fs::path pictures = folder_ / "home" / "Bilder";
  int number = 0;
  PngSize screen;
  do {
    screen = Screenshot(window, "shift+F12", pictures, ++number);
  } while (screen.width != 0 && screen != PngSize{640, 480});
  EXPECT_EQ(screen, (PngSize{640, 480})) << ReadText(folder_ / "err.txt");
  EXPECT_EQ(Screenshot(window, "F12", pictures, ++number), (PngSize{1280, 960}))
      << ReadText(folder_ / "err.txt");
  EXPECT_EQ(Stop(SIGTERM), 0);
}

// A scale larger than the screen (1280×1024) is held to the largest that fits, with a note.
TEST_F(WindowBinaryTest, ScaleIsHeldToWhatFitsTheScreen) {
  const std::string window = Start({"--scale", "16", "Märzheft"});
  ASSERT_FALSE(window.empty()) << ReadText(folder_ / "err.txt");
  const std::string geometry = Output("xdotool getwindowgeometry " + window);
  EXPECT_NE(geometry.find("Geometry: 1280x960"), std::string::npos) << geometry;
  EXPECT_EQ(Stop(SIGTERM), 0);
  EXPECT_NE(ReadText(folder_ / "err.txt").find("--scale 16 does not fit the screen"),
            std::string::npos);
}

TEST_F(WindowBinaryTest, FailedScreenshotNamesThePathAndTheReason) {
  UserDirs("/proc/diskmag-no-such-folder");
  const std::string window = Start({"Märzheft"});
  ASSERT_FALSE(window.empty()) << ReadText(folder_ / "err.txt");
  Key(window, "F12");
  EXPECT_TRUE(WaitForError("screenshot not saved in /proc/diskmag-no-such-folder: "))
      << ReadText(folder_ / "err.txt");
  EXPECT_EQ(Stop(SIGTERM), 74);  // the program's 0 turned into the output failure
}

}  // namespace
