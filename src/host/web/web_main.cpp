// main() of the web page's program: it waits for the page to choose a disk, runs the shell on it
// with the page's host link (the real clock, or the virtual clock in test mode), and starts over
// with the next disk chosen. The exported functions are the page script's calls into it; they
// only queue what they are given (page_state.h), except the test mode's readings.

#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>

#include "app/demo_disk_source.h"
#include "host/common/exit_status.h"
#include "host/headless/script.h"
#include "host/host_keys.h"
#include "host/sdl/picture.h"
#include "host/web/browser.h"
#include "host/web/page_host.h"
#include "host/web/page_state.h"
#include "host/web/test_host.h"
#include "platform/pc/host_link.h"
#include "platform/runtime/cp437.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/machine_reset.h"
#include "platform/runtime/runtime.h"
#include "shell/menu_screen.h"

// clang-format off
EM_JS(int, JsTestMode, (), { return diskmagPage.testMode ? 1 : 0; });
EM_JS(int, JsFastPace, (), { return diskmagPage.fastPace ? 1 : 0; });
// clang-format on

namespace host::web {
namespace {

constexpr double kDiskWaitMs = 1000;  // the page's choice of a disk ends the wait at once

TestHost* testHost = nullptr;

void Mount(ChosenDisk disk) {
  if (disk.builtIn) {
    app::MountBuiltInDemoDisk();
  } else {
    platform::MountMemory(std::move(disk.files));
  }
}

// Runs the shell until it stops; the program's exit code.
int RunProgram() {
  platform::MachineConfig config;
  config.clock = Page().testMode ? platform::ClockMode::Virtual : platform::ClockMode::Real;
  config.pace = Page().fastPace ? platform::Pace::Fast : platform::Pace::Period;
  platform::ResetMachine(config);
  PageHost pageHost;
  TestHost scriptHost;
  testHost = Page().testMode ? &scriptHost : nullptr;
  platform::SetHostLink(Page().testMode ? static_cast<platform::HostLink*>(&scriptHost)
                                        : &pageHost);
  int exitCode = 0;
  try {
    shell::RunShell();
  } catch (const platform::ProgramStop& stop) {
    exitCode = stop.exitCode;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "diskmag: %s\n", error.what());
    exitCode = 1;
  }
  platform::SetHostLink(nullptr);
  testHost = nullptr;
  return exitCode;
}

void RunPage() {
  PageState& page = Page();
  page.testMode = JsTestMode() != 0;
  page.fastPace = JsFastPace() != 0;
  for (;;) {
    while (!page.nextDisk) SleepOrInput(kDiskWaitMs);
    ChosenDisk disk = std::move(*page.nextDisk);
    page.nextDisk.reset();
    Mount(std::move(disk));
    const int exitCode = RunProgram();
    if (!page.nextDisk) ProgramEnded(exitCode);
  }
}

// Input for the program; while the page is paused it is dropped, as the window drops it.
void Queue(const PageInput& event) {
  if (!Page().paused) Page().input.push_back(event);
}

std::vector<std::uint8_t> readingBuffer;
platform::Frame readingFrame;

}  // namespace
}  // namespace host::web

using host::web::Page;

extern "C" {

EMSCRIPTEN_KEEPALIVE void DiskBegin() { Page().filling = {false, {}}; }

EMSCRIPTEN_KEEPALIVE void DiskAddFile(const char* path, const std::uint8_t* bytes, int size) {
  Page().filling.files.emplace(path, std::vector<std::uint8_t>(bytes, bytes + size));
}

// Runs the disk filled since DiskBegin, or the built-in demo disk.
EMSCRIPTEN_KEEPALIVE void DiskUse(int builtIn) {
  host::web::ChosenDisk disk = std::move(Page().filling);
  disk.builtIn = builtIn != 0;
  Page().filling = {};
  Page().nextDisk = std::move(disk);
}

// A zip entry's name stored in code page 437, as UTF-8; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* Utf8FromCp437Name(const char* cp437) {
  static std::string name;
  name = platform::Utf8FromCp437(cp437);
  return name.c_str();
}

// The picture's place on a canvas of `outputWidth` × `outputHeight` in a scaling mode (0 sharp,
// 1 integer, 2 smooth), as the window lays it out: x, y, width, height, and the whole factors of
// the nearest-sampled step.
EMSCRIPTEN_KEEPALIVE const int* LayOutPicture(int frameWidth, int frameHeight, int outputWidth,
                                              int outputHeight, int mode) {
  static int layout[6];
  const host::sdl::PictureLayout placed = host::sdl::LayoutPicture(
      frameWidth, frameHeight, outputWidth, outputHeight, host::ScalingMode(mode));
  const host::sdl::Rect& r = placed.destination;
  const int values[6] = {r.x, r.y, r.w, r.h, placed.upscaleX, placed.upscaleY};
  std::copy(std::begin(values), std::end(values), layout);
  return layout;
}

// A key pressed on the page; the action it is (KeyAction), which the page carries out when it
// is the page's own (fullscreen, screenshot).
EMSCRIPTEN_KEEPALIVE int KeyDown(const char* code, const char* key, int ctrl, int alt, int shift) {
  using host::web::KeyAction;
  const host::web::KeyDownResult result =
      host::web::MapKeyDown(code, key, {ctrl != 0, alt != 0, shift != 0});
  if (result.action == KeyAction::Bios) {
    host::web::Queue({host::web::PageInput::Kind::Key, result.key});
  } else if (result.action == KeyAction::CtrlBreak) {
    host::web::Queue({host::web::PageInput::Kind::CtrlBreak});
  }
  return int(result.action);
}

EMSCRIPTEN_KEEPALIVE void MouseMove(int frameX, int frameY) {
  host::web::PageInput event{host::web::PageInput::Kind::MouseMove};
  event.frameX = frameX;
  event.frameY = frameY;
  host::web::Queue(event);
}

EMSCRIPTEN_KEEPALIVE void MouseButton(int right, int down) {
  host::web::PageInput event{host::web::PageInput::Kind::MouseButton};
  event.button = right != 0 ? platform::MouseButton::Right : platform::MouseButton::Left;
  event.down = down != 0;
  host::web::Queue(event);
}

// Test mode: hands over the next script; "" when it parsed, else the reason it was refused.
EMSCRIPTEN_KEEPALIVE const char* TestRun(const char* scriptText) {
  static std::string error;
  try {
    Page().nextScript = host::ParseScript(scriptText);
    error.clear();
  } catch (const host::ScriptError& refused) {
    error = refused.what();
  }
  return error.c_str();
}

// Pause and go on (the Pause key); whether the page is paused now.
EMSCRIPTEN_KEEPALIVE int TogglePause() {
  Page().paused = !Page().paused;
  return Page().paused ? 1 : 0;
}

// The window's own keys as lines of text, for the page's key help.
EMSCRIPTEN_KEEPALIVE const char* HostKeysText() {
  static const std::string text = host::HostKeysText("", host::kKeyHelpColumn);
  return text.c_str();
}

// The screen's own frame (no pointer) as RGBA; FrameWidth and FrameHeight describe it. Also
// a test mode reading.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* CurrentFrame() {
  platform::RenderFrame(host::web::readingFrame);
  host::web::ToRgba(host::web::readingFrame, host::web::readingBuffer);
  return host::web::readingBuffer.data();
}
EMSCRIPTEN_KEEPALIVE int FrameWidth() { return host::web::readingFrame.width; }
EMSCRIPTEN_KEEPALIVE int FrameHeight() { return host::web::readingFrame.height; }

// The machine time in milliseconds (it stands still while the page is paused or hidden).
EMSCRIPTEN_KEEPALIVE double MachineMs() {
  return double(platform::Now()) * 1000.0 / platform::kPitHz;
}

// Test mode readings, taken while the machine stands still between scripts. Each returns the
// bytes' address; TestReadingSize gives their count.

EMSCRIPTEN_KEEPALIVE const std::uint8_t* TestConverterBytes() {
  host::web::readingBuffer.clear();
  if (host::web::testHost != nullptr)
    host::web::readingBuffer = host::web::testHost->ConverterSamples(platform::Now());
  return host::web::readingBuffer.data();
}
EMSCRIPTEN_KEEPALIVE int TestReadingSize() { return int(host::web::readingBuffer.size()); }

}  // extern "C"

int main() {
  host::web::RunPage();
  return host::Code(host::ExitStatus::Success);
}
