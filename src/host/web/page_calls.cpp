// The page script's calls into the program (exported to page.js). They only queue what they are
// given (page_state.h), except the test mode's readings and the page's layout questions.

#include <emscripten.h>

#include <algorithm>
#include <string>

#include "host/common/host_keys.h"
#include "host/common/picture.h"
#include "host/headless/script.h"
#include "host/web/browser.h"
#include "host/web/page_state.h"
#include "host/web/run_page.h"
#include "platform/pc/machine.h"
#include "platform/runtime/archive_rules.h"
#include "platform/runtime/fat_image_source.h"
#include "platform/runtime/memory_source.h"
#include "platform/runtime/screen_text.h"
#include "platform/video/video.h"

namespace host::web {
namespace {

// Input for the program; while the page is paused it is dropped, as the window drops it.
void Queue(const PageInput& event) {
  if (!Page().paused) Page().input.push_back(event);
}

// The first bytes of a file the page holds, read as the file: reads beyond them come short.
class FileStart : public platform::DiskFileReader {
 public:
  FileStart(const std::uint8_t* bytes, std::size_t count, std::uint64_t sizeBytes)
      : bytes_(bytes), count_(count), sizeBytes_(sizeBytes) {}
  std::uint64_t SizeBytes() override { return sizeBytes_; }
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* target, std::size_t count) override {
    if (offset >= count_) return 0;
    const std::size_t done = std::min<std::size_t>(count, count_ - std::size_t(offset));
    std::copy_n(bytes_ + offset, done, target);
    return done;
  }

 private:
  const std::uint8_t* bytes_;
  std::size_t count_;
  std::uint64_t sizeBytes_;
};

std::vector<std::uint8_t> readingBuffer;
std::vector<platform::ListedName> zipListing;
std::string diskLabel;  // of the image chosen last
platform::Frame readingFrame;

}  // namespace
}  // namespace host::web

using host::web::Page;

extern "C" {

EMSCRIPTEN_KEEPALIVE void DiskBegin() { Page().filling = {}; }

// A file of `size` bytes for the disk being filled: where the page writes its bytes (into the
// disk's own storage, without a copy in between).
EMSCRIPTEN_KEEPALIVE std::uint8_t* DiskAddFile(const char* path, int size) {
  std::vector<std::uint8_t>& bytes = Page().filling.files[path];
  bytes.assign(std::size_t(size), 0);
  return bytes.data();
}

// Runs the disk filled since DiskBegin (a disk image among its files when it holds one, chosen as
// the binary chooses it). "" when it runs, else why the files are no disk; valid until the next
// call.
EMSCRIPTEN_KEEPALIVE const char* DiskUse() {
  static std::string refusal;
  host::web::diskLabel.clear();
  host::web::ChosenDisk disk = std::move(Page().filling);
  Page().filling = {};
  platform::ContainerDisk chosen =
      platform::DiskInContainer(platform::MakeMemorySource(std::move(disk.files)));
  refusal = chosen.error;
  if (!chosen.source) return refusal.c_str();
  disk.source = std::move(chosen.source);
  host::web::diskLabel = chosen.label;
  Page().nextDisk = std::move(disk);
  return "";
}

// The volume label of the disk image that DiskUse chose last; "" when it has none.
EMSCRIPTEN_KEEPALIVE const char* DiskLabel() { return host::web::diskLabel.c_str(); }

// 1 when a file of `sizeBytes` that starts with these bytes is a disk image (a FAT volume by its
// content, whatever its name); the probe reads only the boot sector and the FAT's first byte.
EMSCRIPTEN_KEEPALIVE int IsDiskImage(const std::uint8_t* start, int startBytes, double sizeBytes) {
  host::web::FileStart file(start, std::size_t(startBytes), std::uint64_t(sizeBytes));
  return platform::IsFatImage(file) ? 1 : 0;
}

// A zip entry's name stored without the UTF-8 flag, as UTF-8 (the archive rule the desktop
// follows too); valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* ZipEntryName(const std::uint8_t* bytes, int size) {
  static std::string name;
  name = platform::UnflaggedName(std::string_view(reinterpret_cast<const char*>(bytes), size));
  return name.c_str();
}

// The zip's listing, for the choice of its disk: ZipListingBegin, ZipListingAdd for each name
// (folders marked), then ZipDiskFolder.
EMSCRIPTEN_KEEPALIVE void ZipListingBegin() { host::web::zipListing.clear(); }
EMSCRIPTEN_KEEPALIVE void ZipListingAdd(const char* path, int folder) {
  host::web::zipListing.push_back({path, folder != 0});
}

// The folder of the listing that is the disk, "" for the root; several folders holding menu.dat
// make no choice: then their names, one a line, follow a line feed ("\nA\nB").
EMSCRIPTEN_KEEPALIVE const char* ZipDiskFolder() {
  static std::string answer;
  const platform::DiskChoice choice = platform::ChooseDiskFolder(host::web::zipListing);
  answer = choice.folder;
  for (const std::string& folder : choice.several) answer += "\n" + folder;
  return answer.c_str();
}

// Why an entry of `sizeBytes` packed into `packedBytes` is left out unread (the limits every
// archive reader keeps); empty when it is read.
EMSCRIPTEN_KEEPALIVE const char* ZipEntryRefusal(double sizeBytes, double packedBytes) {
  return platform::RefusalText(
             platform::RefusalAfter(std::uint64_t(sizeBytes), std::uint64_t(packedBytes)))
      .data();
}

// The most a disk given to the page may hold in all.
EMSCRIPTEN_KEEPALIVE double PageDiskLimitBytes() { return double(platform::kPageDiskLimitBytes); }

// The picture's place on a canvas of `outputWidth` × `outputHeight` in a scaling mode (0 sharp,
// 1 integer, 2 smooth), as the window lays it out: x, y, width, height, and the whole factors of
// the nearest-sampled step.
EMSCRIPTEN_KEEPALIVE const int* LayOutPicture(int frameWidth, int frameHeight, int outputWidth,
                                              int outputHeight, int mode) {
  static int layout[6];
  const host::PictureLayout placed = host::LayoutPicture(frameWidth, frameHeight, outputWidth,
                                                         outputHeight, host::ScalingMode(mode));
  const host::Rect& r = placed.destination;
  const int values[6] = {r.x, r.y, r.w, r.h, placed.upscaleX, placed.upscaleY};
  std::copy(std::begin(values), std::end(values), layout);
  return layout;
}

// A key pressed on the page; the action it is (KeyAction), which the page carries out when it
// is the page's own (fullscreen, screenshot). The program's keys reach it only when `deliver`
// (the canvas has the focus).
EMSCRIPTEN_KEEPALIVE int KeyDown(const char* code, const char* key, int ctrl, int alt, int shift,
                                 int deliver) {
  using host::KeyAction;
  const host::KeyDownResult result =
      host::web::MapKeyDown(code, key, {ctrl != 0, alt != 0, shift != 0});
  if (deliver == 0) return int(result.action);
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
  static const std::string text =
      host::HostKeysText("", host::kKeyHelpColumn, host::KeyPlace::Page);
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

// The screen's text (screen_text.h) for the page's text layer; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* ScreenText() {
  static std::string text;
  text = platform::ScreenTextUtf8();
  return text.c_str();
}

// The machine time in milliseconds (it stands still while the page is paused or hidden).
EMSCRIPTEN_KEEPALIVE double MachineMs() {
  return double(platform::Now()) * 1000.0 / platform::kPitHz;
}

// Test mode readings, taken while the machine stands still between scripts. Each returns the
// bytes' address; TestReadingSize gives their count.

EMSCRIPTEN_KEEPALIVE const std::uint8_t* TestConverterBytes() {
  host::web::readingBuffer.clear();
  if (const host::web::TestHost* testHost = host::web::CurrentTestHost())
    host::web::readingBuffer = testHost->ConverterSamples(platform::Now());
  return host::web::readingBuffer.data();
}
EMSCRIPTEN_KEEPALIVE int TestReadingSize() { return int(host::web::readingBuffer.size()); }

}  // extern "C"
