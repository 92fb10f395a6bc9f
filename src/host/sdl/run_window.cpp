// The window front end: the machine on the real clock, shown and fed by a WindowHost.

#include "host/sdl/run_window.h"

#include <SDL.h>
#include <langinfo.h>
#include <malloc.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string_view>

#include "host/common/exit_status.h"
#include "host/sdl/window_host.h"
#include "platform/runtime/cp437.h"

namespace host {

int RunWindow(const RunOptions& options, const Program& program) {
  // The user's character set, through which X11 passes the UTF-8 window title; in a locale
  // without UTF-8 (LC_ALL=C) the title would lose its letters, so C.UTF-8 stands in for it.
  std::setlocale(LC_CTYPE, "");
  if (std::string_view(nl_langinfo(CODESET)) != "UTF-8") std::setlocale(LC_CTYPE, "C.UTF-8");
  // The screen's buffers (frames, textures, the enlargement) are megabytes each and change size
  // with the screen mode and the window. Kept out of the heap (glibc would otherwise raise its
  // threshold after the first one is freed), each goes back to the system when its size leaves.
  constexpr int kOwnMappingBytes = 256 * 1024;
  mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
  std::unique_ptr<sdl::WindowHost> window;
  try {
    window = std::make_unique<sdl::WindowHost>(options);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "diskmag: %s\n", error.what());
    return Code(ExitStatus::Refused);
  }
  platform::MachineConfig config = options.machine;
  config.clock = platform::ClockMode::Real;
  constexpr int kNoteSeconds = 8;
  window->NoteAtStart(options.startNote, kNoteSeconds);
  int status = RunProgram(config, *window, program);
  // --watch: again on the changed disk; a drop: on the dropped disk; until the window closes.
  while (window->TakeRestart()) {
    const std::filesystem::path dropped = window->TakeDropped();
    const RunOptions::Restart next =
        dropped.empty() ? options.watch->restart() : options.openDropped(dropped);
    if (!next.windowTitle.empty()) window->SetTitle(next.windowTitle);
    window->NoteAtStart(next.note, kNoteSeconds);
    window->TypeAtStart(next.keys);
    status = RunProgram(config, *window, next.program);
  }
  return status;
}

}  // namespace host

// The window module's entry, looked up by the binary with dlsym.
extern "C" int diskmag_run_window(const host::RunOptions& options, const host::Program& program) {
  return host::RunWindow(options, program);
}

// The text names host paths, whose bytes may not be UTF-8 (a Latin-1 folder name).
extern "C" void diskmag_show_message_box(const char* text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "diskmag", platform::Utf8OrLatin1(text).c_str(),
                           nullptr);
}
