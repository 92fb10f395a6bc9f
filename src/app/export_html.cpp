#include "app/export_html.h"

#include <algorithm>
#include <cstdio>

#include "platform/video/video.h"
#include "shell/menu_catalogue.h"
#include "shell/menu_layout.h"
#include "shell/menu_screen.h"

namespace app {
namespace {

constexpr std::string_view kStyle =
    "body{font-family:sans-serif;max-width:60em;margin:1em auto;padding:0 1em;"
    "background:#f4f4f0;color:#222}"
    "img{max-width:100%;height:auto;aspect-ratio:4/3;border:1px solid #888}"
    "h2,li a{white-space:pre-wrap}"
    ".screen{overflow:hidden}.cells{transform-origin:0 0;line-height:1;font-kerning:none;"
    "font-variant-ligatures:none;font-synthesis:none}.cells>div{height:1em;white-space:pre}"
    "figure.text{overflow-x:auto}"
    "figure{margin:1em 0}.stop{border-left:4px solid #b00;padding-left:1em}"
    "pre.description{padding:.5em 1em;background:#fff;font-size:16px;line-height:1}"
    ".menu{position:relative;display:inline-block;max-width:100%}.menu img{display:block}"
    ".menu a{position:absolute}.menu a:hover,.menu a:focus{outline:2px solid #ff0}"
    "li{margin:.2em 0}.kind{color:#666;font-size:.9em}";

std::string KindName(char letter) {
  const shell::EntryKind* kind = shell::KindOfLetter(letter);
  return std::string(kind ? kind->readerLabel : "ohne bekannte Art");
}

std::string Head(std::string_view title, const ScreenFont* font = nullptr) {
  return "<!DOCTYPE html>\n<html lang=\"de\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
         HtmlEscaped(title) + "</title>\n<style>" + (font ? FontFaceRule(*font) : "") +
         std::string(kStyle) + "</style>\n</head>\n<body>\n";
}

// The screen's picture at its shown size (ShownSizeOf); the browser's smooth scaling makes the
// height.
std::string Image(const WrittenFile& file, std::string_view alt) {
  std::string size;
  if (file.width > 0) {
    const ShownSize shown = ShownSizeOf(file.width);
    size = " width=\"" + std::to_string(shown.width) + "\" height=\"" +
           std::to_string(shown.height) + "\"";
  }
  return "<img src=\"" + HtmlEscaped(file.path) + "\"" + size + " alt=\"" + HtmlEscaped(alt) +
         "\">";
}

std::string Figure(const WrittenFile& file, std::string_view alt) {
  return "<figure>" + Image(file, alt) + "<figcaption>" + HtmlEscaped(file.label) +
         "</figcaption></figure>\n";
}

// A screen as its text in the program's font, its picture one click away.
std::string TextFigure(const WrittenFile& file, const std::string& textBlock,
                       std::string_view alt) {
  return "<figure class=\"text\">" + textBlock + "<figcaption>" + HtmlEscaped(file.label) +
         "</figcaption>\n<details><summary>Der Bildschirm als Bild</summary>" + Image(file, alt) +
         "</details></figure>\n";
}

// A percentage of `whole` for a style, to two decimals.
std::string Percent(int part, int whole) {
  char text[16];
  std::snprintf(text, sizeof text, "%.2f%%", 100.0 * part / whole);
  return text;
}

// The menu screen with a link over each title the list shows at the start, where the highlight
// bar would stand on it (links placed in percentages, so they follow the picture's size).
std::string MenuFigure(const ExportedDisk& disk) {
  const WrittenFile& screen = *disk.menuScreen;
  std::string html = Figure(screen, "Das Menü");
  if (screen.width <= 0) return html;
  std::string links;
  for (std::size_t row = 0; row < disk.entries.size() && row < std::size_t(shell::kListRows);
       ++row) {
    const ExportedEntry& entry = disk.entries[row];
    if (!entry.page) continue;
    const int top = shell::kHighlightFirstY + int(row) * shell::kRowHeight;
    links += "<a href=\"" + HtmlEscaped(entry.page->path) + "\" title=\"" +
             HtmlEscaped(entry.title) +
             "\" style=\"left:" + Percent(shell::kHighlightLeft, screen.width) +
             ";top:" + Percent(top, screen.height) +
             ";width:" + Percent(shell::kHighlightRight - shell::kHighlightLeft + 1, screen.width) +
             ";height:" + Percent(shell::kHighlightLines, screen.height) + "\"></a>";
  }
  const std::size_t imageEnd = html.find('>', html.find("<img")) + 1;
  return html.substr(0, imageEnd).insert(html.find("<img"), "<span class=\"menu\">") + links +
         "</span>" + html.substr(imageEnd);
}

std::string StopSection(const ProgramStopSeen& stop) {
  std::string html = "<section class=\"stop\"><h2>Das Programm hält hier an</h2>\n";
  html += "<p>Exit-Code " + std::to_string(stop.exitCode) + "</p>\n";
  if (!stop.message.empty()) html += "<pre>" + HtmlEscaped(stop.message) + "</pre>\n";
  return html + "</section>\n";
}

std::string EntryLink(const ExportedEntry& entry) {
  std::string html = "<li>";
  const std::string title = entry.title.empty() ? "(ohne Titel)" : entry.title;
  html += entry.page
              ? "<a href=\"" + HtmlEscaped(entry.page->path) + "\">" + HtmlEscaped(title) + "</a>"
              : HtmlEscaped(title);
  html += " <span class=\"kind\">" + HtmlEscaped(KindName(entry.kind));
  if (!entry.fileName.empty()) html += " · " + HtmlEscaped(entry.fileName);
  if (entry.stop) html += " · hält das Programm an";
  return html + "</span></li>\n";
}

// The module's title and its sample names (where the scene wrote its liner notes), in order up to
// the last one that is not empty.
std::string ModuleTextsBlock(const ExportedPiece& piece) {
  if (!piece.moduleTitle) return {};
  std::string html;
  if (!piece.moduleTitle->empty())
    html += "<p class=\"module\">Titel des Moduls: <q>" + HtmlEscaped(*piece.moduleTitle) +
            "</q></p>\n";
  const auto last = std::find_if(piece.sampleNames.rbegin(), piece.sampleNames.rend(),
                                 [](const std::string& name) { return !name.empty(); });
  if (last == piece.sampleNames.rend()) return html;
  html += "<p>Die Namen der Samples:</p>\n<pre class=\"samples\">";
  for (auto name = piece.sampleNames.begin(); name != last.base(); ++name)
    html += HtmlEscaped(*name) + "\n";
  return html + "</pre>\n";
}

std::string OriginalLink(const OriginalFile& original) {
  return "<a href=\"" + HtmlEscaped(original.copy.path) + "\">Originaldatei</a>";
}

// Each file with its size; a picture links to its page, and to its original besides.
std::string OtherFilesSection(const ExportedDisk& disk) {
  if (disk.otherFiles.empty()) return {};
  std::string html = "<section>\n<h2>Weitere Dateien der Diskette</h2>\n<ul>\n";
  for (const ExportedOtherFile& file : disk.otherFiles) {
    const OriginalFile& original = file.original;
    const std::string& target = file.page ? file.page->path : original.copy.path;
    html += "<li><a href=\"" + HtmlEscaped(target) + "\">" + HtmlEscaped(original.dosName) +
            "</a> <span class=\"kind\">";
    if (file.page) html += HtmlEscaped(KindName(file.kind)) + " · ";
    html += std::to_string(original.copy.bytes) + " Bytes";
    if (file.page) html += " · " + OriginalLink(original);
    html += "</span></li>\n";
  }
  return html + "</ul>\n</section>\n";
}

std::string MusicSection(const ExportedDisk& disk) {
  std::string html = "<section>\n<h2>Musik</h2>\n";
  for (const ExportedPiece& piece : disk.music) {
    html += "<figure><figcaption>Musikknopf " + std::to_string(piece.button) + ": " +
            HtmlEscaped(piece.fileName);
    if (piece.original)
      html += " (<a href=\"" + HtmlEscaped(piece.original->copy.path) + "\">Originaldatei</a>)";
    html += "</figcaption>\n";
    html += ModuleTextsBlock(piece);
    if (piece.wav) {
      html += "<audio controls preload=\"none\" src=\"" + HtmlEscaped(piece.wav->path) +
              "\"></audio>\n";
    } else if (piece.run.stop) {
      html += StopSection(*piece.run.stop);
    } else {
      html += "<p>Der Knopf bleibt stumm: das Stück spielt nicht.</p>\n";
    }
    html += "</figure>\n";
  }
  return html + "</section>\n";
}

}  // namespace

std::string HtmlEscaped(std::string_view utf8) {
  std::string html;
  for (const char c : utf8) {
    switch (c) {
      case '&':
        html += "&amp;";
        break;
      case '<':
        html += "&lt;";
        break;
      case '>':
        html += "&gt;";
        break;
      case '"':
        html += "&quot;";
        break;
      default:
        html += c;
    }
  }
  return html;
}

std::string IndexPage(const ExportedDisk& disk) {
  // The description in the screen font, as the disk's owners saw it with `type`.
  std::string html = Head(disk.title, disk.description ? &kTextModeScreenFont : nullptr);
  html += "<h1>" + HtmlEscaped(disk.title) + "</h1>\n";
  if (!disk.issue.empty())
    html += "<p class=\"issue\">Ausgabe " + HtmlEscaped(disk.issue) + "</p>\n";
  if (disk.description)
    html += "<pre class=\"description\" style=\"font-family:" +
            std::string(kTextModeScreenFont.family) + ",monospace\">" +
            HtmlEscaped(*disk.description) + "</pre>\n";
  if (disk.menuScreen) html += MenuFigure(disk);
  if (disk.menuStop) html += StopSection(*disk.menuStop);
  html += "<section>\n<ul>\n";
  for (const ExportedEntry& entry : disk.entries) {
    if (entry.kind == 'n') {
      html += "</ul>\n</section>\n<section>\n<h2>" + HtmlEscaped(entry.title) + "</h2>\n<ul>\n";
    } else {
      html += EntryLink(entry);
    }
  }
  html += "</ul>\n</section>\n";
  html += MusicSection(disk);
  html += OtherFilesSection(disk);
  return html + "</body>\n</html>\n";
}

std::string EntryPage(const ExportedDisk& disk, const ExportedEntry& entry, const EntryText& text) {
  std::string html = Head(entry.title + " — " + disk.title, text.font);
  html += "<p><a href=\"index.html\">Zum Menü</a></p>\n";
  html += "<h1>" + HtmlEscaped(entry.title.empty() ? "(ohne Titel)" : entry.title) + "</h1>\n";
  html += "<p class=\"kind\">Menüzeile " + std::to_string(entry.index + 1) + " · " +
          HtmlEscaped(KindName(entry.kind));
  if (!entry.fileName.empty()) html += " · " + HtmlEscaped(entry.fileName);
  if (entry.original) html += " · " + OriginalLink(*entry.original);
  html += "</p>\n";
  if (entry.stop) html += StopSection(*entry.stop);
  for (const std::string& note : entry.notes) html += "<p>" + HtmlEscaped(note) + "</p>\n";
  if (entry.text)
    html += "<p><a href=\"" + HtmlEscaped(entry.text->path) + "\">Der Text als Datei</a></p>\n";
  for (std::size_t i = 0; i < entry.screens.size(); ++i) {
    const bool asText = i < text.screens.size() && !text.screens[i].empty();
    html += asText ? TextFigure(entry.screens[i], text.screens[i], entry.title)
                   : Figure(entry.screens[i], entry.title);
  }
  return html + "</body>\n</html>\n";
}

std::string OtherFilePage(const ExportedDisk& disk, const ExportedOtherFile& file) {
  const std::string& name = file.original.dosName;
  std::string html = Head(name + " — " + disk.title);
  html += "<p><a href=\"index.html\">Zum Menü</a></p>\n";
  html += "<h1>" + HtmlEscaped(name) + "</h1>\n";
  html += "<p class=\"kind\">Eine Datei der Diskette, die das Menü nicht nennt · " +
          HtmlEscaped(KindName(file.kind)) + " · " + OriginalLink(file.original) + "</p>\n";
  if (file.stop) html += StopSection(*file.stop);
  for (const WrittenFile& screen : file.screens) html += Figure(screen, name);
  return html + "</body>\n</html>\n";
}

}  // namespace app
