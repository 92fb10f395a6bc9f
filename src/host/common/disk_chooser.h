#pragma once
// The window's chooser of disks, drawn over the picture: the disks opened last, then a folder's
// disks, archives and subfolders to walk through. Keys and clicks move through one list; a
// disk chosen is the chooser's outcome, which the window opens as it opens a dropped one.
//
// Everything here knows no SDL: the window turns its keys into Key, its mouse into frame
// pixels, and shows what Draw puts into the frame.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/video/video.h"

namespace host {

// The endings of the archives and disk images offered (by the walk, and as the desktop file
// chooser's filter); which one a file is, is decided by its content when it is opened.
inline constexpr std::array<std::string_view, 15> kDiskFileEndings{
    ".zip", ".lzh",  ".lha", ".rar", ".7z",  ".cab", ".tar", ".tgz",
    ".gz",  ".cpio", ".iso", ".img", ".ima", ".dsk", ".vfd",
};

// Where the walk starts: the folder of the disk opened last (of those still there), else the
// home folder, else the current one.
std::filesystem::path ChooserStartFolder(const std::vector<std::filesystem::path>& recent);

// Which lines of the chooser ask the desktop's file chooser (where the desktop has one).
struct DesktopChooserLines {
  bool folder = false, file = false;
};

class DiskChooser {
 public:
  enum class Key { Up, Down, PageUp, PageDown, Home, End, Enter, Into, Back, Close };

  // What the desktop's own file chooser is to be asked for.
  enum class Ask { Nothing, Folder, File };

  // What a key or a click did: the chooser wants to be closed, `disk` is to be opened (a folder
  // or an archive), or the desktop's file chooser asked; none of these: it stays.
  struct Outcome {
    bool close = false;
    std::filesystem::path disk;
    Ask ask = Ask::Nothing;
  };

  // `recent`: the disks opened last, most recent first (those that are gone are left out);
  // `folder`: where the walk starts.
  DiskChooser(const std::vector<std::filesystem::path>& recent, std::filesystem::path folder,
              DesktopChooserLines desktop = {});

  Outcome Press(Key key);
  // A click at a pixel of the frame last drawn: the line under it is chosen as Enter chooses.
  Outcome Click(int frameX, int frameY);
  // The mouse wheel: `notches` towards the reader move the selection up.
  void Wheel(int notches);
  // Types a letter: the selection goes to the next line whose name starts with it.
  void Type(char letter);
  // The chooser over the frame, the selection kept in sight.
  void Draw(platform::Frame& frame);

  const std::filesystem::path& folder() const { return folder_; }

 private:
  enum class RowKind {
    Heading,
    Recent,
    DesktopFolder,
    DesktopFile,
    ThisFolder,
    Parent,
    Folder,
    DiskFolder,
    Archive
  };
  struct Row {
    RowKind kind;
    std::filesystem::path path;
    std::string label;  // UTF-8
  };

  void Enter(const std::filesystem::path& folder);
  void Select(int row);
  void Move(int steps);
  Outcome Choose(bool into);

  std::vector<Row> recentRows_;  // and the desktop's lines
  std::filesystem::path folder_;
  std::vector<Row> rows_;  // the recent rows, then the folder's
  int selected_ = 0;
  int top_ = 0;           // the first row in sight
  int visibleRows_ = 10;  // as the last Draw had room for
  int rowHeight_ = 8;     // in frame pixels
  int listTop_ = 0;       // the frame pixel row of the first row in sight
  int listLeft_ = 0, listRight_ = 0;
};

}  // namespace host
