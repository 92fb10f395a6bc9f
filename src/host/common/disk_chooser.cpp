/*
 * Keeps one flat list of rows, those for recent disks and the desktop's file chooser followed by
 * those of the folder being walked, and turns keys, clicks and typed letters into a selection in
 * it. Entering a folder rebuilds the list and resets selection and scrolling. Choosing a row
 * either walks to another folder and gives an empty outcome, or hands the caller a path or a
 * request for the desktop's chooser; no disk is opened here. Draw also stores the list's geometry,
 * which clicks and page moves rely on, so these follow the frame last drawn.
 */
#include "host/common/disk_chooser.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>

#include "host/common/picture.h"
#include "platform/runtime/cp437.h"

namespace host {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kBoxColour = 0x000060, kTextColour = 0xFFFFFF, kHeadingColour = 0xFFFF55,
                        kSelectedColour = 0x55FFFF, kSelectedText = 0x000000;
constexpr int kMargin = 4, kPad = 4;
// Above the list: the title and a blank line; below it: the keys.
constexpr int kLinesAbove = 2, kLinesBelow = 2;
constexpr int kRoomyFrameHeight = 350;

std::string Lower(std::string text) {
  // tolower is undefined for negative values, which a plain char above 7Fh can have, hence the
  // cast.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsDiskFile(const fs::path& file) {
  const std::string name = Lower(file.filename().string());
  return std::any_of(kDiskFileEndings.begin(), kDiskFileEndings.end(),
                     [&](std::string_view ending) { return name.ends_with(ending); });
}

// Matches the name in any letter case. A folder that cannot be opened gives an end iterator at
// once and so counts as holding none.
bool HoldsMenu(const fs::path& folder) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    if (Lower(entry.path().filename().string()) == "menu.dat") return true;
  }
  return false;
}

// `cp437` cut to `columns` characters; a cut is marked with "~" at the end, or at the start when
// the end matters most (a path).
std::string Fitted(std::string cp437, std::size_t columns, bool keepEnd = false) {
  if (cp437.size() <= columns) return cp437;
  // Without this, columns - 1 below would wrap round to a huge count.
  if (columns == 0) return {};
  // With 5 columns "ABCDEFGH" becomes "~EFGH" here and "ABCD~" below; the mark takes one of the
  // columns.
  if (keepEnd) return "~" + cp437.substr(cp437.size() - (columns - 1));
  return cp437.substr(0, columns - 1) + "~";
}

}  // namespace

fs::path ChooserStartFolder(const std::vector<fs::path>& recent) {
  std::error_code error;
  for (const fs::path& disk : recent) {
    if (fs::exists(disk, error)) return disk.parent_path();
  }
  const char* home = std::getenv("HOME");
  if (home && *home && fs::is_directory(home, error)) return home;
  return fs::current_path(error);
}

DiskChooser::DiskChooser(const std::vector<fs::path>& recent, fs::path folder,
                         DesktopChooserLines desktop) {
  std::error_code error;
  for (const fs::path& disk : recent) {
    if (!fs::exists(disk, error)) continue;
    const std::string where = disk.parent_path().string();
    recentRows_.push_back({RowKind::Recent, disk, disk.filename().string() + "  " + where});
  }
  // The heading goes in only once a disk has proved to be still there, so it never stands over an
  // empty group. Headings with an empty label serve as blank lines.
  if (!recentRows_.empty()) {
    recentRows_.insert(recentRows_.begin(), {RowKind::Heading, {}, "Opened last:"});
    recentRows_.push_back({RowKind::Heading, {}, ""});
  }
  if (desktop.folder || desktop.file) {
    recentRows_.push_back({RowKind::Heading, {}, "With the desktop's file chooser:"});
    if (desktop.folder) recentRows_.push_back({RowKind::DesktopFolder, {}, "a folder..."});
    if (desktop.file)
      recentRows_.push_back({RowKind::DesktopFile, {}, "an archive or disk image..."});
    recentRows_.push_back({RowKind::Heading, {}, ""});
  }
  Enter(folder);
}

// The rows of `folder`: its parent, the folder itself when it is a disk, then its disk folders,
// archives and other folders by name; hidden ones are left out.
void DiskChooser::Enter(const fs::path& folder) {
  folder_ = folder;
  // The rows built by the constructor are copied to the front for each folder, so they stay in
  // reach throughout the walk.
  rows_ = recentRows_;
  rows_.push_back({RowKind::Heading, {}, "In " + folder.string() + ":"});
  if (folder.has_parent_path() && folder.parent_path() != folder)
    rows_.push_back({RowKind::Parent, folder.parent_path(), "../"});
  if (HoldsMenu(folder)) rows_.push_back({RowKind::ThisFolder, folder, "./  this folder's disk"});
  std::vector<Row> entries;
  std::error_code error;
  // A folder refused for lack of permission counts as empty and sets no error. Other failures end
  // the loop through `error`, and the entries read until then are kept.
  for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    if (name.starts_with(".")) continue;
    // Kept apart from `error`, so that one entry whose type cannot be read is left out without
    // ending the walk.
    std::error_code ignored;
    if (it->is_directory(ignored)) {
      const bool disk = HoldsMenu(path);
      entries.push_back(
          {disk ? RowKind::DiskFolder : RowKind::Folder, path, name + (disk ? "/  disk" : "/")});
    } else if (it->is_regular_file(ignored) && IsDiskFile(path)) {
      entries.push_back({RowKind::Archive, path, name});
    }
  }
  if (error) rows_.push_back({RowKind::Heading, {}, "(cannot be read: " + error.message() + ")"});
  // Compares file names rather than labels, so the "/  disk" suffix has no say in the order. The
  // kinds of row are mixed, and case is ignored.
  std::sort(entries.begin(), entries.end(), [](const Row& a, const Row& b) {
    return Lower(a.path.filename().string()) < Lower(b.path.filename().string());
  });
  rows_.insert(rows_.end(), entries.begin(), entries.end());
  top_ = 0;
  // From -1 the move lands on the first row that is no heading, which is a recent disk when there
  // is one. With headings alone the selection stays -1.
  selected_ = -1;
  Move(1);
}

void DiskChooser::Select(int row) {
  if (row >= 0 && row < int(rows_.size()) && rows_[row].kind != RowKind::Heading) selected_ = row;
}

// `steps` selectable rows on (back when negative), stopping at the ends.
void DiskChooser::Move(int steps) {
  const int direction = steps < 0 ? -1 : 1;
  for (int row = selected_, left = std::abs(steps); left > 0;) {
    row += direction;
    if (row < 0 || row >= int(rows_.size())) break;
    // Headings are passed over without using up a step. When the end comes first, the last
    // selectable row reached stays selected.
    if (rows_[row].kind == RowKind::Heading) continue;
    selected_ = row;
    --left;
  }
}

// `into` matters for a disk folder, which is walked into instead of being chosen as a disk. Plain
// folders and the parent are entered either way, and the remaining rows do nothing with it.
DiskChooser::Outcome DiskChooser::Choose(bool into) {
  if (selected_ < 0) return {};
  // A copy, because Enter replaces rows_ while the row's path is still in use.
  const Row row = rows_[selected_];
  switch (row.kind) {
    case RowKind::Parent: {
      const fs::path from = folder_;
      Enter(row.path);
      for (int i = 0; i < int(rows_.size()); ++i) {
        // Going up leaves the selection on the folder just left. Recent rows are excluded since
        // the same folder may be listed there as a disk.
        if (rows_[i].kind != RowKind::Recent && rows_[i].path == from) selected_ = i;
      }
      return {};
    }
    case RowKind::Folder:
      Enter(row.path);
      return {};
    case RowKind::DiskFolder:
      if (into) {
        Enter(row.path);
        return {};
      }
      return {false, row.path, Ask::Nothing};
    case RowKind::DesktopFolder:
    case RowKind::DesktopFile:
      if (into) return {};
      return {false, {}, row.kind == RowKind::DesktopFolder ? Ask::Folder : Ask::File};
    case RowKind::Recent:
    case RowKind::ThisFolder:
    case RowKind::Archive:
      return into ? Outcome{} : Outcome{false, row.path, Ask::Nothing};
    case RowKind::Heading:
      break;
  }
  return {};
}

DiskChooser::Outcome DiskChooser::Press(Key key) {
  switch (key) {
    case Key::Up:
      Move(-1);
      break;
    case Key::Down:
      Move(1);
      break;
    case Key::PageUp:
      // Counts selectable rows, so a page that crosses headings moves further than the rows in
      // sight.
      Move(-visibleRows_);
      break;
    case Key::PageDown:
      Move(visibleRows_);
      break;
    case Key::Home:
      // One place before the list, as End starts one place behind it, so that Move finds the
      // nearest selectable row.
      selected_ = -1;
      Move(1);
      break;
    case Key::End:
      selected_ = int(rows_.size());
      Move(-1);
      break;
    case Key::Enter:
      return Choose(false);
    case Key::Into:
      return Choose(true);
    case Key::Back:
      // The same condition under which Enter adds the parent row, so the loop finds one to choose.
      if (folder_.has_parent_path() && folder_.parent_path() != folder_) {
        for (int i = 0; i < int(rows_.size()); ++i) {
          if (rows_[i].kind == RowKind::Parent) selected_ = i;
        }
        return Choose(false);
      }
      break;
    case Key::Close:
      return {true, {}, Ask::Nothing};
  }
  return {};
}

DiskChooser::Outcome DiskChooser::Click(int frameX, int frameY) {
  if (frameX < listLeft_ || frameX >= listRight_ || frameY < listTop_) return {};
  const int line = (frameY - listTop_) / rowHeight_;
  if (line >= visibleRows_ || top_ + line >= int(rows_.size())) return {};
  const int row = top_ + line;
  if (rows_[row].kind == RowKind::Heading) return {};
  selected_ = row;
  return Choose(false);
}

// Three selectable rows a notch, upwards for positive counts: 2 notches give Move(-6).
void DiskChooser::Wheel(int notches) { Move(-3 * notches); }

void DiskChooser::Type(char letter) {
  const char wanted = char(std::tolower(static_cast<unsigned char>(letter)));
  for (int step = 1; step <= int(rows_.size()); ++step) {
    // Starts after the selection and wraps round, so repeating a letter cycles through its
    // matches; the last step tries the selected row itself. An empty list never reaches the
    // division.
    const int row = (selected_ + step) % int(rows_.size());
    const std::string name = rows_[row].path.filename().string();
    if (rows_[row].kind != RowKind::Heading && rows_[row].kind != RowKind::Parent &&
        !name.empty() && std::tolower(static_cast<unsigned char>(name[0])) == wanted) {
      selected_ = row;
      return;
    }
  }
}

void DiskChooser::Draw(platform::Frame& frame) {
  const Rect box{kMargin, kMargin, frame.width - 2 * kMargin, frame.height - 2 * kMargin};
  if (box.w <= 2 * kPad || box.h <= 2 * kPad) return;
  FillRect(frame, box, kBoxColour);
  const int left = box.x + kPad, top = box.y + kPad;
  const std::size_t columns = std::size_t((box.w - 2 * kPad) / kOverlayGlyph);
  // Lines a little apart where the screen has the room (menu and text screens), packed on the
  // 200-line ones.
  rowHeight_ = frame.height >= kRoomyFrameHeight ? kOverlayGlyph + 2 : kOverlayGlyph;
  const int lines = (box.h - 2 * kPad) / rowHeight_;
  // The title, the keys and their blank lines are taken off: 20 lines leave 16 rows. At least one
  // remains, so page moves always have a step.
  visibleRows_ = std::max(1, lines - kLinesAbove - kLinesBelow);
  listTop_ = top + kLinesAbove * rowHeight_;
  listLeft_ = box.x;
  listRight_ = box.x + box.w;
  // Scrolls just far enough: with 10 rows in sight from row 0, selecting row 12 makes top_ 3,
  // showing rows 3 to 12.
  if (selected_ < top_) top_ = selected_;
  if (selected_ >= top_ + visibleRows_) top_ = selected_ - visibleRows_ + 1;
  // A selection of -1 has pulled top_ below the list.
  top_ = std::max(0, top_);

  DrawText(frame, left, top, Fitted(platform::Cp437("Open a disk"), columns), kHeadingColour);
  for (int line = 0; line < visibleRows_ && top_ + line < int(rows_.size()); ++line) {
    const Row& row = rows_[top_ + line];
    const int y = listTop_ + line * rowHeight_;
    const bool heading = row.kind == RowKind::Heading;
    // Cut after the conversion to CP437, where a character is one byte, so that the size is the
    // width in columns. Headings keep their end, as the folder's path is there.
    const std::string text = heading ? Fitted(platform::Cp437(row.label), columns, true)
                                     : Fitted(platform::Cp437("  " + row.label), columns);
    std::uint32_t colour = heading ? kHeadingColour : kTextColour;
    if (top_ + line == selected_) {
      FillRect(frame, {box.x, y, box.w, rowHeight_}, kSelectedColour);
      colour = kSelectedText;
    }
    DrawText(frame, left, y + (rowHeight_ - kOverlayGlyph) / 2, text, colour);
  }
  const std::string keys = columns >= 60
                               ? "Enter: open   Right: into a folder   Backspace: up   Esc: back"
                               : "Enter open  Bksp up  Esc back";
  DrawText(frame, left, top + (lines - 1) * rowHeight_, Fitted(platform::Cp437(keys), columns),
           kHeadingColour);
}

}  // namespace host
