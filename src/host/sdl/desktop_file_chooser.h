#pragma once
// The desktop's own file chooser, through the XDG desktop portal on the session bus
// (org.freedesktop.portal.FileChooser, OpenFile): asked without waiting for the reader, its
// answer (the Request's Response signal) taken at a later poll of the window.

#include <SDL.h>
#include <dbus/dbus.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace host::sdl {

class DesktopFileChooser {
 public:
  DesktopFileChooser() = default;
  ~DesktopFileChooser();
  DesktopFileChooser(const DesktopFileChooser&) = delete;
  DesktopFileChooser& operator=(const DesktopFileChooser&) = delete;

  // Whether a portal with a file chooser runs on the session bus (or is started by it), asked
  // once; whether it picks folders too (version 3 on).
  bool Available();
  bool PicksFolders() const { return version_ >= kFolderVersion; }

  // Opens the desktop's chooser for a folder (`folder`) or an archive or disk image, over
  // `parent` (on X11; elsewhere as a window of its own). False when the portal could not be
  // asked.
  bool Ask(bool folder, SDL_Window* parent, const std::string& title);
  bool Waiting() const { return !request_.empty(); }
  // Once the desktop answered: the path chosen, empty when the reader cancelled (or the bus went
  // away); nullopt while it has not.
  std::optional<std::filesystem::path> TakeAnswer();

 private:
  static constexpr std::uint32_t kFolderVersion = 3;

  bool Connect();
  void Watch(const std::string& request, bool on);

  DBusConnection* bus_ = nullptr;
  bool looked_ = false;
  std::uint32_t version_ = 0;  // 0: no portal
  unsigned requests_ = 0;
  std::string request_;  // the Request object's path while waiting
};

}  // namespace host::sdl
