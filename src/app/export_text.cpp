#include "app/export_text.h"

#include <algorithm>
#include <array>
#include <map>

#include "app/export_runs.h"
#include "app/programs.h"
#include "listers/graphics_lister_internal.h"
#include "listers/text_lister_internal.h"
#include "platform/runtime/cp437.h"
#include "platform/runtime/runtime.h"

namespace app {
namespace {

template <typename Line>
std::vector<std::string> Utf8Lines(const Line* line) {
  std::vector<std::string> lines;
  for (; line != nullptr; line = line->next)
    lines.push_back(platform::Utf8FromCp437(line->text.view(), true));
  return lines;
}

}  // namespace

std::vector<std::string> ListerLines(const platform::MachineConfig& machine, bool article,
                                     const platform::String255& fileName) {
  std::vector<std::string> lines;
  ResetMachineAndProgram(machine);
  try {
    if (article) {
      listers::ArticleView view;
      view.name = fileName;
      listers::LoadArticle(view);
      lines = Utf8Lines(view.head);
    } else {
      listers::TextFileView view;
      view.fileName = fileName;
      listers::LoadTextFile(view);
      lines = Utf8Lines(view.head);
    }
  } catch (const platform::ProgramStop&) {
    lines.clear();
  }
  return lines;
}

TextColours ScreenColours(const platform::IndexedFrame& frame, int top, int bottom) {
  std::array<std::size_t, 256> perIndex{};
  for (int y = std::max(top, 0); y < std::min(bottom, frame.height); ++y) {
    const auto row = frame.pixels.begin() + std::ptrdiff_t(y) * frame.width;
    for (auto pixel = row; pixel != row + frame.width; ++pixel) ++perIndex[*pixel];
  }
  std::map<std::uint32_t, std::size_t> counts;  // indices of one colour count together
  for (std::size_t index = 0; index < frame.palette.size() && index < perIndex.size(); ++index) {
    if (perIndex[index] > 0) counts[frame.palette[index]] += perIndex[index];
  }
  std::vector<std::pair<std::size_t, std::uint32_t>> ranked;
  for (const auto& [colour, count] : counts) ranked.push_back({count, colour});
  std::sort(ranked.rbegin(), ranked.rend());
  TextColours colours;
  if (!ranked.empty()) colours.paper = ranked[0].second;
  colours.ink = ranked.size() > 1 ? ranked[1].second : colours.paper ^ 0xFFFFFF;
  return colours;
}

}  // namespace app
