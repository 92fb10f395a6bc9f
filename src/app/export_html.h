#pragma once
// The web pages of an export: the index (the menu screen, the titles in menu order under their
// headings, the music players) and one page per entry. Plain HTML with a little inline CSS, no
// script, every link relative, so the folder works from any place it is copied to.

#include <string>
#include <string_view>
#include <vector>

#include "app/export_catalogue.h"
#include "app/export_screen_html.h"

namespace app {

// The text of a lister's screens for its page.
struct EntryText {
  const ScreenFont* font = nullptr;  // none for an entry without a lister
  std::vector<std::string> screens;  // each screen's text block (ScreenTextHtml), as the PNGs
};

std::string HtmlEscaped(std::string_view utf8);
std::string IndexPage(const ExportedDisk& disk);
std::string EntryPage(const ExportedDisk& disk, const ExportedEntry& entry, const EntryText& text);
// The page of a picture that no entry names, shown by its viewer on its own.
std::string OtherFilePage(const ExportedDisk& disk, const ExportedOtherFile& file);

}  // namespace app
