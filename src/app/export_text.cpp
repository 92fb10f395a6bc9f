#include "app/export_text.h"

#include <algorithm>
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

TextColours ScreenColours(const platform::Frame& frame, int top, int bottom) {
  std::map<std::uint32_t, std::size_t> counts;
  for (int y = std::max(top, 0); y < std::min(bottom, frame.height); ++y) {
    for (int x = 0; x < frame.width; ++x) ++counts[frame.pixels[std::size_t(y) * frame.width + x]];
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
