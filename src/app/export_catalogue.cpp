#include "app/export_catalogue.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace app {
namespace {

using Json = nlohmann::ordered_json;

Json FileJson(const WrittenFile& file) {
  Json json{{"path", file.path}, {"bytes", file.bytes}};
  if (!file.label.empty()) json["label"] = file.label;
  if (file.width > 0) {
    json["width"] = file.width;
    json["height"] = file.height;
  }
  return json;
}

Json OriginalJson(const std::optional<OriginalFile>& original) {
  if (!original) return nullptr;
  return {{"dosName", original->dosName},
          {"path", original->copy.path},
          {"bytes", original->copy.bytes},
          {"sha256", original->sha256}};
}

Json StopJson(const std::optional<ProgramStopSeen>& stop) {
  if (!stop) return nullptr;
  return {{"exitCode", stop->exitCode}, {"message", stop->message}};
}

Json EntryJson(const ExportedEntry& entry) {
  Json files = Json::array();
  if (entry.page) files.push_back(FileJson(*entry.page));
  if (entry.text) files.push_back(FileJson(*entry.text));
  for (const WrittenFile& screen : entry.screens) files.push_back(FileJson(screen));
  if (entry.original) files.push_back(FileJson(entry.original->copy));
  return {{"index", entry.index},
          {"kind", std::string(1, entry.kind)},
          {"fileName", entry.fileName},
          {"title", entry.title},
          {"page", entry.page ? Json(entry.page->path) : Json(nullptr)},
          {"files", files},
          {"original", OriginalJson(entry.original)},
          {"stop", StopJson(entry.stop)},
          {"notes", entry.notes}};
}

Json OtherFileJson(const ExportedOtherFile& other) {
  Json json = OriginalJson(other.original);
  Json files = Json::array();
  if (other.page) files.push_back(FileJson(*other.page));
  for (const WrittenFile& screen : other.screens) files.push_back(FileJson(screen));
  json["kind"] = other.kind == '?' ? Json(nullptr) : Json(std::string(1, other.kind));
  json["page"] = other.page ? Json(other.page->path) : Json(nullptr);
  json["files"] = files;
  json["stop"] = StopJson(other.stop);
  return json;
}

Json PieceJson(const ExportedPiece& piece) {
  return {{"button", piece.button},
          {"fileName", piece.fileName},
          {"wav", piece.wav ? FileJson(*piece.wav) : Json(nullptr)},
          {"seconds", std::round(piece.run.seconds * 1000) / 1000},
          {"end", !piece.wav         ? "silent"
                  : piece.run.looped ? "repeat"
                                     : "limit"},
          {"original", OriginalJson(piece.original)},
          {"stop", StopJson(piece.run.stop)},
          {"moduleTitle", piece.moduleTitle ? Json(*piece.moduleTitle) : Json(nullptr)},
          {"sampleNames", piece.sampleNames}};
}

}  // namespace

std::string CatalogueJson(const ExportedDisk& disk) {
  Json menuFiles = Json::array();
  for (const OriginalFile& file : disk.menuFiles) menuFiles.push_back(OriginalJson(file));
  Json entries = Json::array();
  for (const ExportedEntry& entry : disk.entries) entries.push_back(EntryJson(entry));
  Json otherFiles = Json::array();
  for (const ExportedOtherFile& file : disk.otherFiles) otherFiles.push_back(OtherFileJson(file));
  Json music = Json::array();
  for (const ExportedPiece& piece : disk.music) music.push_back(PieceJson(piece));
  Json fonts = Json::array();
  for (const WrittenFile& font : disk.fonts) fonts.push_back(FileJson(font));
  const Json catalogue{{"format", "diskmag-export"},
                       {"version", 1},
                       {"disk", disk.name},
                       {"title", disk.title},
                       {"issue", disk.issue.empty() ? Json(nullptr) : Json(disk.issue)},
                       {"menu",
                        {{"screen", disk.menuScreen ? FileJson(*disk.menuScreen) : Json(nullptr)},
                         {"stop", StopJson(disk.menuStop)},
                         {"originals", menuFiles}}},
                       {"unreachable", disk.unreachable},
                       {"entries", entries},
                       {"music", music},
                       {"fonts", fonts},
                       {"otherFiles", otherFiles},
                       {"description", disk.description ? Json(*disk.description) : Json(nullptr)}};
  return catalogue.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace app
