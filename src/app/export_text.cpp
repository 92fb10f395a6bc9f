#include "app/export_text.h"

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

}  // namespace app
