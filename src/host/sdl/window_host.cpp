#include "host/sdl/window_host.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "host/png_writer.h"
#include "host/sdl/key_map.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/mouse.h"
#include "platform/runtime/cp437.h"
#include "platform/runtime/runtime.h"

namespace host::sdl {
namespace {

using platform::Ticks;

constexpr int kBaseWidth = 640, kBaseHeight = 480;  // the menu's screen at scale 1
constexpr int kDefaultRefreshHz = 60;
constexpr Ticks kPollInterval = platform::MsToTicks(4);  // input latency while running
constexpr Ticks kNoteDuration = platform::MsToTicks(2000);
constexpr int kAudioRateHz = 48000, kAudioBufferFrames = 512;
// After this many frames without a change the screen is looked at every kIdleStride-th frame
// only, until it changes or input comes.
constexpr int kIdleFrames = 30, kIdleStride = 3;

int InitialScale(int requested, SDL_Rect usable) {
  if (requested > 0) return requested;
  int scale = 1;
  while (kBaseWidth * (scale + 1) <= usable.w * 9 / 10 &&
         kBaseHeight * (scale + 1) <= usable.h * 9 / 10)
    ++scale;
  return scale;
}

std::filesystem::path ScreenshotFolder(const std::filesystem::path& shotDir) {
  if (!shotDir.empty()) return shotDir;
  if (const char* pictures = std::getenv("XDG_PICTURES_DIR"); pictures && *pictures)
    return pictures;
  if (const char* home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home) / "Pictures";
  return {};
}

bool SamePicture(const platform::Frame& a, const platform::Frame& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

bool SamePointer(const platform::MousePointerView& a, const platform::MousePointerView& b) {
  return a.visible == b.visible && a.textMode == b.textMode && a.frameX == b.frameX &&
         a.frameY == b.frameY;
}

}  // namespace

void ReportSdlError(const char* what, const char* file, int line) {
  std::fprintf(stderr, "diskmag: %s: %s (%s:%d)\n", what, SDL_GetError(), file, line);
}

WindowHost::WindowHost(const RunOptions& options) : shotDir_(options.shotDir) {
  if (!video_.ok()) {
    throw std::runtime_error(std::string("cannot start the video output: ") + SDL_GetError());
  }
  OpenWindow(options);
  OpenAudio();
  if (!options.wavPath.empty()) wav_ = std::make_unique<WavWriter>(options.wavPath);
}

WindowHost::~WindowHost() = default;

void WindowHost::OpenWindow(const RunOptions& options) {
  SDL_Rect usable{0, 0, kBaseWidth, kBaseHeight};
  SDL_GetDisplayUsableBounds(0, &usable);
  int scale = InitialScale(options.scale, usable);
  fullscreen_ = options.fullscreen;
  Uint32 flags = SDL_WINDOW_RESIZABLE | (fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_.reset(SDL_CreateWindow(options.windowTitle.c_str(), SDL_WINDOWPOS_CENTERED,
                                 SDL_WINDOWPOS_CENTERED, kBaseWidth * scale, kBaseHeight * scale,
                                 flags));
  if (!window_) throw std::runtime_error(std::string("cannot open the window: ") + SDL_GetError());
  SDL_SetWindowMinimumSize(window_.get(), kBaseWidth / 2, kBaseHeight / 2);
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
  if (!renderer_) {
    throw std::runtime_error(std::string("cannot draw into the window: ") + SDL_GetError());
  }
  renderTargets_ = SDL_RenderTargetSupported(renderer_.get());
  SDL_DisplayMode mode{};
  int refreshHz = kDefaultRefreshHz;
  if (SDL_GetWindowDisplayMode(window_.get(), &mode) == 0 && mode.refresh_rate > 0)
    refreshHz = mode.refresh_rate;
  presentPeriod_ = platform::kPitHz / Ticks(refreshHz);
  SDL_StartTextInput();
}

void WindowHost::OpenAudio() {
  audio_ = std::make_unique<Subsystem>(SDL_INIT_AUDIO);
  if (!audio_->ok()) {
    std::fprintf(stderr, "diskmag: no audio output (%s); running silent\n", SDL_GetError());
    return;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = kAudioRateHz;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 1;
  wanted.samples = kAudioBufferFrames;
  wanted.callback = AudioCallback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  SDL_AudioDeviceID id =
      SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (id == 0) {
    std::fprintf(stderr, "diskmag: no audio device (%s); running silent\n", SDL_GetError());
    return;
  }
  // The device starts paused: the callback reads the stream only after the first byte.
  stream_ = std::make_unique<ConverterStream>(std::uint32_t(obtained.freq));
  device_.Reset(id);
}

void WindowHost::AudioCallback(void* self, Uint8* stream, int length) {
  auto* host = static_cast<WindowHost*>(self);
  host->stream_->Fill(reinterpret_cast<std::int16_t*>(stream), length / int(sizeof(std::int16_t)));
}

void WindowHost::StartClock() {
  clockStart_ = std::chrono::steady_clock::now();
  nextPresent_ = 0;
}

bool WindowHost::Finish(Ticks machineNow) {
  if (!wav_) return true;
  wav_->Finish(machineNow);
  if (wav_->Failure().empty()) return true;
  std::fprintf(stderr, "diskmag: %s\n", wav_->Failure().c_str());
  return false;
}

Ticks WindowHost::HostNow() {
  auto elapsed = std::chrono::steady_clock::now() - clockStart_;
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
  return Ticks(ns) * platform::kPitHz / 1'000'000'000u;
}

void WindowHost::SleepUntil(Ticks hostTime) {
  Ticks now = HostNow();
  if (hostTime <= now) return;
  Ticks wait = hostTime - now;
  auto ms = int(wait * 1000 / platform::kPitHz);
  // A wait shorter than the poll interval just sleeps: waiting on the event queue costs more
  // host CPU than it saves, and the next poll, that soon, takes the events.
  if (wait >= kPollInterval) {
    // Input ends the wait; the event is handled at the next poll.
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, ms)) {
      pending_.push_back(event);
    } else {
      queueSeenEmpty_ = true;
    }
  } else {
    std::this_thread::sleep_for(std::chrono::nanoseconds(wait * 1'000'000'000u / platform::kPitHz));
  }
}

Ticks WindowHost::Poll(Ticks machineNow) {
  std::vector<SDL_Event> events;
  events.swap(pending_);
  SDL_Event event;
  // A sleep that just timed out has pumped the queue and found it empty.
  if (!queueSeenEmpty_) {
    while (SDL_PollEvent(&event)) events.push_back(event);
  }
  queueSeenEmpty_ = false;
  for (const SDL_Event& e : events) HandleEvent(e);
  if (stream_) stream_->AdvanceTo(machineNow);

  Ticks now = HostNow();
  bool idle = unchangedFrames_ >= kIdleFrames;
  if (!events.empty() && idle) {
    unchangedFrames_ = 0;  // input: the screen may change at once
    nextPresent_ = now;
  }
  if (now >= nextPresent_) {
    unchangedFrames_ = Present() ? 0 : unchangedFrames_ + 1;
    Ticks period = presentPeriod_ * (unchangedFrames_ >= kIdleFrames ? kIdleStride : 1);
    nextPresent_ = std::max(nextPresent_ + period, now + period / 2);
  }
  if (closeRequested_ && !stopping_) {
    // The normal program stop: the stop hooks (music) run first.
    stopping_ = true;
    platform::Halt(0);
  }
  Ticks untilPresent = nextPresent_ > now ? nextPresent_ - now : 0;
  return machineNow + std::clamp(untilPresent, Ticks(1), kPollInterval);
}

void WindowHost::ConverterByte(Ticks machineTime, std::uint8_t value) {
  if (wav_) wav_->Byte(machineTime, value);
  if (!stream_) return;
  bool first = !stream_->Started();
  stream_->Byte(machineTime, value);
  if (first) SDL_PauseAudioDevice(device_.id(), 0);
}

void WindowHost::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      closeRequested_ = true;
      break;
    case SDL_WINDOWEVENT:
      redraw_ = true;
      break;
    case SDL_KEYDOWN:
      HandleKeyDown(event.key);
      break;
    case SDL_TEXTINPUT:
      for (BiosKey key : MapTextInput(event.text.text, lastScancode_))
        platform::PushKey(key.character, key.scanCode);
      lastScancode_ = SDL_SCANCODE_UNKNOWN;
      break;
    case SDL_MOUSEMOTION:
      HandleMouse(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      HandleMouse(event.button.x, event.button.y);
      bool down = event.type == SDL_MOUSEBUTTONDOWN;
      if (event.button.button == SDL_BUTTON_LEFT)
        platform::MouseSetButton(platform::MouseButton::Left, down);
      if (event.button.button == SDL_BUTTON_RIGHT)
        platform::MouseSetButton(platform::MouseButton::Right, down);
      break;
    }
    default:
      break;
  }
}

void WindowHost::HandleKeyDown(const SDL_KeyboardEvent& key) {
  KeyDownResult result = MapKeyDown(key.keysym.sym, key.keysym.scancode, key.keysym.mod);
  lastScancode_ = SDL_SCANCODE_UNKNOWN;
  switch (result.action) {
    case KeyAction::Bios:
      platform::PushKey(result.key.character, result.key.scanCode);
      break;
    case KeyAction::CtrlBreak:
      platform::PressCtrlBreak();
      break;
    case KeyAction::ToggleFullscreen:
      if (!key.repeat) ToggleFullscreen();
      break;
    case KeyAction::Screenshot:
      if (!key.repeat) SaveScreenshot();
      break;
    case KeyAction::None:
      lastScancode_ = key.keysym.scancode;  // the text input that follows types its character
      break;
  }
}

PictureLayout WindowHost::CurrentLayout() const {
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &outputWidth, &outputHeight);
  return LayoutPicture(shown_.width, shown_.height, outputWidth, outputHeight);
}

// A window position: the pointer goes to the frame pixel under it, and the host's pointer hides
// over the picture.
void WindowHost::HandleMouse(int windowX, int windowY) {
  if (shown_.width == 0) return;
  int windowWidth = 1, windowHeight = 1, outputWidth = 1, outputHeight = 1;
  SDL_GetWindowSize(window_.get(), &windowWidth, &windowHeight);
  SDL_GetRendererOutputSize(renderer_.get(), &outputWidth, &outputHeight);
  int x = windowX * outputWidth / std::max(windowWidth, 1);
  int y = windowY * outputHeight / std::max(windowHeight, 1);
  PictureLayout layout = CurrentLayout();
  FramePoint point = FramePointAt(layout, shown_.width, shown_.height, x, y);
  platform::MouseMoveToPixel(point.x, point.y);
  bool showHostCursor = !InsidePicture(layout, x, y);
  if (showHostCursor != hostCursorShown_) {
    SDL_ShowCursor(showHostCursor ? SDL_ENABLE : SDL_DISABLE);
    hostCursorShown_ = showHostCursor;
  }
}

void WindowHost::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_.get(), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  ShowNote(fullscreen_ ? "Fullscreen (F11 or Alt+Enter: window)" : "Window");
  redraw_ = true;
}

// F12: the screen as a monitor shows it now, without the pointer and the note.
void WindowHost::SaveScreenshot() {
  std::filesystem::path folder = ScreenshotFolder(shotDir_);
  std::error_code error;
  if (!folder.empty()) std::filesystem::create_directories(folder, error);
  if (folder.empty() || error) {
    std::fprintf(stderr, "diskmag: no folder for screenshots (use --shot-dir)\n");
    ShowNote("Screenshot failed");
    return;
  }
  platform::IndexedFrame frame;
  platform::RenderFrame(frame);
  std::filesystem::path path = NextScreenshotPath(folder);
  if (WritePng(path, frame)) {
    std::fprintf(stderr, "diskmag: screenshot %s\n", path.string().c_str());
    ShowNote("Saved " + path.filename().string());
  } else {
    ShowNote("Screenshot failed");
  }
}

void WindowHost::ShowNote(std::string text) {
  note_ = platform::Cp437(text);
  noteUntil_ = HostNow() + kNoteDuration;
}

// Renders the frame; when anything visible changed, composes the pointer and the note over it
// and presents it through the two scaling steps. Returns whether it did.
bool WindowHost::Present() {
  // An unchanged screen is not rendered again: its picture is the one shown.
  const bool rendered = platform::RenderFrameIfChanged(frame_);
  platform::MousePointerView pointer = platform::MousePointer();
  if (!note_.empty() && HostNow() >= noteUntil_) note_.clear();
  const bool samePicture = !rendered || SamePicture(frame_, shown_);
  if (!redraw_ && samePicture && SamePointer(pointer, shownPointer_) && note_ == shownNote_)
    return false;
  if (rendered) std::swap(frame_, shown_);
  shownPointer_ = pointer;
  shownNote_ = note_;
  redraw_ = false;

  composed_ = shown_;
  DrawPointer(composed_, pointer);
  if (!note_.empty()) DrawNote(composed_, note_);

  PictureLayout layout = CurrentLayout();
  SDL_Renderer* renderer = renderer_.get();
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  if (composed_.width > 0 && UpdateTextures(layout)) {
    SDL_UpdateTexture(frameTexture_.get(), nullptr, composed_.pixels.data(),
                      composed_.width * int(sizeof(std::uint32_t)));
    const Rect& d = layout.destination;
    SDL_Rect destination{d.x, d.y, d.w, d.h};
    if (upscaled_) {
      SDL_SetRenderTarget(renderer, upscaled_.get());
      SDL_RenderCopy(renderer, frameTexture_.get(), nullptr, nullptr);
      SDL_SetRenderTarget(renderer, nullptr);
      SDL_RenderCopy(renderer, upscaled_.get(), nullptr, &destination);
    } else {
      SDL_RenderCopy(renderer, frameTexture_.get(), nullptr, &destination);
    }
  }
  SDL_RenderPresent(renderer);
  return true;
}

// The frame's streaming texture (nearest) and the whole-factor enlargement (linear), made anew
// when the frame's size or the layout's factors change.
bool WindowHost::UpdateTextures(const PictureLayout& layout) {
  SDL_Renderer* renderer = renderer_.get();
  if (!frameTexture_ || textureWidth_ != composed_.width || textureHeight_ != composed_.height) {
    frameTexture_.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                          SDL_TEXTUREACCESS_STREAMING, composed_.width,
                                          composed_.height));
    if (!frameTexture_) {
      DISKMAG_SDL_ERROR("SDL_CreateTexture");
      return false;
    }
    SDL_SetTextureScaleMode(frameTexture_.get(), SDL_ScaleModeNearest);
    textureWidth_ = composed_.width;
    textureHeight_ = composed_.height;
    upscaled_.reset();
    upscaledWidth_ = upscaledHeight_ = 0;
  }
  int width = composed_.width * layout.upscaleX, height = composed_.height * layout.upscaleY;
  if (renderTargets_ && (upscaledWidth_ != width || upscaledHeight_ != height)) {
    upscaled_.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                      width, height));
    if (upscaled_) {
      SDL_SetTextureScaleMode(upscaled_.get(), SDL_ScaleModeLinear);
    } else {
      DISKMAG_SDL_ERROR("SDL_CreateTexture");  // the picture then goes in one nearest step
    }
    upscaledWidth_ = width;
    upscaledHeight_ = height;
  }
  return true;
}

}  // namespace host::sdl
