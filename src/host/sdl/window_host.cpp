#include "host/sdl/window_host.h"

#include <alsa/asoundlib.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "host/common/exit_status.h"
#include "host/common/host_keys.h"
#include "host/common/pictures_folder.h"
#include "host/common/png_writer.h"
#include "host/common/recent_disks.h"
#include "host/sdl/key_map.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/mouse.h"
#include "platform/runtime/cp437.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/screen_text.h"
#include "window_icon.h"

namespace host::sdl {
namespace {

using platform::Ticks;

constexpr int kBaseWidth = 640, kBaseHeight = 480;  // the menu's screen at scale 1
constexpr int kDefaultRefreshHz = 60;
// Input latency and the sound's production step while running; an idle screen without sound is
// polled at its presents only (input ends the sleeps in between).
constexpr Ticks kPollInterval = platform::MsToTicks(20);
constexpr Ticks kNoteDuration = platform::MsToTicks(2000);
constexpr int kAudioRateHz = 48000, kAudioBufferFrames = 1024;
constexpr int kPausedWaitMs = 250;
// After this many frames without a change the screen is looked at every kIdleStride-th frame
// only, until it changes or input comes.
constexpr int kIdleFrames = 30, kIdleStride = 3;

std::atomic<bool> hangupArrived{false};
void OnHangup(int) { hangupArrived.store(true); }

int FittingScale(SDL_Rect usable) {
  int scale = 1;
  while (kBaseWidth * (scale + 1) <= usable.w && kBaseHeight * (scale + 1) <= usable.h) ++scale;
  return scale;
}

// The window's first scale: the one asked for, held to what fits the screen (with a note), or
// the largest that leaves a tenth of the screen free.
int InitialScale(int requested, SDL_Rect usable) {
  if (requested > 0) {
    const int fitting = FittingScale(usable);
    if (requested <= fitting) return requested;
    std::fprintf(stderr, "diskmag: --scale %d does not fit the screen (%d×%d); using %d\n",
                 requested, usable.w, usable.h, fitting);
    return fitting;
  }
  return FittingScale({0, 0, usable.w * 9 / 10, usable.h * 9 / 10});
}

bool SamePicture(const platform::Frame& a, const platform::Frame& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

bool SamePointer(const platform::MousePointerView& a, const platform::MousePointerView& b) {
  return a.visible == b.visible && a.textMode == b.textMode && a.frameX == b.frameX &&
         a.frameY == b.frameY;
}

bool HasRenderNode() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().starts_with("renderD") &&
        access(entry.path().c_str(), R_OK | W_OK) == 0)
      return true;
  }
  return false;
}

// Without a GPU render node an OpenGL renderer is a software rasteriser that costs tens of
// megabytes and a dozen threads for a 640×480 picture: SDL's own software renderer serves then,
// drawing into the window's plain framebuffer (SDL would otherwise back even that with OpenGL).
void ChooseRenderer() {
  const char* chosen = std::getenv("SDL_RENDER_DRIVER");
  if (chosen && *chosen) {
    if (std::string_view(chosen) != "software") return;
  } else if (HasRenderNode()) {
    return;
  } else {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  }
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
}

// Video drivers that open no window anybody sees; SDL falls back to them when the display set
// cannot be reached.
bool ShowsNothing(const char* driver) {
  const std::string_view name = driver ? driver : "";
  return name.empty() || name == "offscreen" || name == "dummy" || name == "evdev";
}

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// The environment variable as the messages name it: "DISPLAY=:0", or "DISPLAY not set".
std::string Described(const char* variable) {
  return IsSet(variable) ? std::string(variable) + "=" + std::getenv(variable)
                         : std::string(variable) + " not set";
}

std::string DisplayName() {
  for (const char* variable : {"WAYLAND_DISPLAY", "DISPLAY"}) {
    if (IsSet(variable)) return std::getenv(variable);
  }
  return "(none)";
}

[[noreturn]] void NoWindow(const std::string& reason) {
  throw std::runtime_error("cannot open a window" + reason +
                           "\nStart diskmag from the desktop, or run it without a window: "
                           "diskmag --headless --script FILE (see \"man diskmag\").");
}

struct VideoDriver {
  const char* name;      // SDL's
  const char* shownAs;   // in messages
  const char* variable;  // the one that names the display
};
constexpr VideoDriver kX11{"x11", "X11", "DISPLAY"};
constexpr VideoDriver kWayland{"wayland", "Wayland", "WAYLAND_DISPLAY"};

// SDL's video on the displays a desktop session has, the one WAYLAND_DISPLAY names first when it
// is set, else X11 first; each driver is tried on its own, since SDL keeps only the last
// failure's reason and its fallbacks (offscreen, dummy) show nothing. Without any display, the
// message names what was tried and what SDL said of each. SDL_VIDEODRIVER, when set, is the
// user's choice and is tried alone.
std::unique_ptr<Subsystem> OpenVideo() {
  if (IsSet("SDL_VIDEODRIVER")) {
    auto video = std::make_unique<Subsystem>(SDL_INIT_VIDEO);
    const std::string chosen = Described("SDL_VIDEODRIVER");
    if (!video->ok()) NoWindow(" (" + chosen + "): SDL says \"" + SDL_GetError() + "\"");
    if (ShowsNothing(SDL_GetCurrentVideoDriver()))
      NoWindow(" (" + chosen + "): that driver shows no window");
    return video;
  }
  const bool waylandFirst = IsSet(kWayland.variable);
  std::string tried;
  for (const VideoDriver& driver :
       {waylandFirst ? kWayland : kX11, waylandFirst ? kX11 : kWayland}) {
    tried += std::string("\n  ") + driver.shownAs + ", " + Described(driver.variable) + ": ";
    // Without either variable the Wayland library has no display to look for and says so on
    // standard error in its own words.
    if (std::string_view(driver.name) == kWayland.name && !IsSet(kWayland.variable) &&
        !IsSet("XDG_RUNTIME_DIR")) {
      tried += "not tried (XDG_RUNTIME_DIR not set either)";
      continue;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.name);
    auto video = std::make_unique<Subsystem>(SDL_INIT_VIDEO);
    if (video->ok()) return video;
    tried += std::string("SDL says \"") + SDL_GetError() + "\"";
  }
  NoWindow(". Tried:" + tried);
}

// The window's own icon, the one the desktop entry shows.
void SetOwnIcon(SDL_Window* window) {
  SurfacePtr icon(SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(kWindowIconRgba),
                                                     kWindowIconSize, kWindowIconSize, 32,
                                                     kWindowIconSize * 4, SDL_PIXELFORMAT_RGBA32));
  if (!icon) return DISKMAG_SDL_ERROR("SDL_CreateRGBSurfaceWithFormatFrom");
  SDL_SetWindowIcon(window, icon.get());
}

// The sound library's own complaints (no card, no configuration) would reach the terminal as
// lines of its internals; the window says once, in its own words, that the music is silent.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void ReportSdlError(const char* what, const char* file, int line) {
  std::fprintf(stderr, "diskmag: %s: %s (%s:%d)\n", what, SDL_GetError(), file, line);
}

WindowHost::WindowHost(const RunOptions& options)
    : scaling_(options.scaling),
      watchDescriptor_(options.watch ? options.watch->descriptor : -1),
      takesDrops_(bool(options.openDropped)),
      wheelAsArrows_(options.wheelAsArrows),
      shotDir_(options.shotDir),
      volumePercent_(options.volumePercent) {
  ChooseRenderer();
  video_ = OpenVideo();
  OpenWindow(options);
  OpenAudio(options);
  if (!options.wavPath.empty()) wav_ = std::make_unique<WavWriter>(options.wavPath);
  struct sigaction hangup {};
  hangup.sa_handler = OnHangup;
  sigemptyset(&hangup.sa_mask);
  sigaction(SIGHUP, &hangup, &previousHangup_);
  hangupArrived.store(false);
  if (options.chooserAtStart) OpenChooser();
}

WindowHost::~WindowHost() { sigaction(SIGHUP, &previousHangup_, nullptr); }

void WindowHost::OpenWindow(const RunOptions& options) {
  SDL_Rect usable{0, 0, kBaseWidth, kBaseHeight};
  SDL_GetDisplayUsableBounds(0, &usable);
  int scale = InitialScale(options.scale, usable);
  fullscreen_ = options.fullscreen;
  // On a scaled desktop the renderer's output (the drawable) has more pixels than the window has
  // points; the layout is made for the drawable, so that the picture stays sharp.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                 (fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  window_.reset(SDL_CreateWindow(platform::Utf8OrLatin1(options.windowTitle).c_str(),
                                 SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kBaseWidth * scale,
                                 kBaseHeight * scale, flags));
  if (!window_) NoWindow(" on display " + DisplayName() + ": " + SDL_GetError());
  SetOwnIcon(window_.get());
  SDL_SetWindowMinimumSize(window_.get(), kBaseWidth / 2, kBaseHeight / 2);
  renderer_.reset(SDL_CreateRenderer(window_.get(), -1, 0));
  if (!renderer_) NoWindow(" on display " + DisplayName() + " to draw into: " + SDL_GetError());
  renderTargets_ = SDL_RenderTargetSupported(renderer_.get());
  SDL_DisplayMode mode{};
  int refreshHz = kDefaultRefreshHz;
  if (SDL_GetWindowDisplayMode(window_.get(), &mode) == 0 && mode.refresh_rate > 0)
    refreshHz = mode.refresh_rate;
  presentPeriod_ = platform::kPitHz / Ticks(refreshHz);
  SDL_StartTextInput();
}

void WindowHost::OpenAudio(const RunOptions& options) {
  snd_lib_error_set_handler(QuietAlsa);
  audio_ = std::make_unique<Subsystem>(SDL_INIT_AUDIO);
  if (!audio_->ok()) {
    std::fprintf(stderr, "diskmag: no sound output (%s); the music is silent\n", SDL_GetError());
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
    std::fprintf(stderr, "diskmag: no sound device (%s); the music is silent\n", SDL_GetError());
    return;
  }
  // The device starts paused: the callback reads the stream only after the first byte.
  stream_ = std::make_unique<ConverterStream>(std::uint32_t(obtained.freq), options.audioFilter);
  stream_->SetVolume(volumePercent_);
  device_.Reset(id);
}

// The sound server went away: the music goes on silent, with one note.
void WindowHost::LoseAudio() {
  if (!stream_) return;
  std::fprintf(stderr, "diskmag: the sound device went away; the music goes on silent\n");
  device_.Reset(0);
  stream_.reset();
}

void WindowHost::AudioCallback(void* self, Uint8* stream, int length) {
  auto* host = static_cast<WindowHost*>(self);
  host->stream_->Fill(reinterpret_cast<std::int16_t*>(stream), length / int(sizeof(std::int16_t)));
}

void WindowHost::Start() {
  clockStart_ = std::chrono::steady_clock::now();
  nextPresent_ = 0;
  stopping_ = false;
  redraw_ = true;
  if (!startNote_.empty()) {
    note_ = platform::Cp437(startNote_);
    noteUntil_ = HostNow() + platform::MsToTicks(std::uint32_t(startNoteSeconds_) * 1000);
    startNote_.clear();
  }
}

bool WindowHost::TakeRestart() { return std::exchange(restartRequested_, false); }

std::filesystem::path WindowHost::TakeDropped() { return std::exchange(dropped_, {}); }

void WindowHost::SetTitle(const std::string& title) {
  SDL_SetWindowTitle(window_.get(), platform::Utf8OrLatin1(title).c_str());
}

void WindowHost::TypeAtStart(std::vector<platform::Keystroke> keys) {
  typing_.assign(keys.rbegin(), keys.rend());
}

void WindowHost::NoteAtStart(std::string text, int seconds) {
  startNote_ = std::move(text);
  startNoteSeconds_ = seconds;
}

bool WindowHost::Finish(Ticks machineNow) {
  if (!wav_) return !screenshotFailed_;
  wav_->Finish(machineNow);
  if (wav_->Failure().empty()) return !screenshotFailed_;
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
  if (paused_) WaitWhilePaused();
  if (hangupArrived.exchange(false)) closeRequested_ = true;
  if (stream_) stream_->AdvanceTo(machineNow);
  // Typed one at a time, each once the buffer is empty, as a person types.
  if (!typing_.empty() && platform::BufferedKeys() == 0) {
    platform::PushKey(typing_.back().character, typing_.back().scanCode);
    typing_.pop_back();
  }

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
  if (watchDescriptor_ >= 0 && !closeRequested_ && !stopping_) {
    pollfd changed{watchDescriptor_, POLLIN, 0};
    if (::poll(&changed, 1, 0) > 0) {
      // The normal program stop; the run is made again on the changed disk.
      restartRequested_ = stopping_ = true;
      platform::Halt(host::Code(host::ExitStatus::Success));
    }
  }
  if (desktopChooser_.Waiting()) TakeDesktopAnswer();
  if (!dropped_.empty() && !closeRequested_ && !stopping_) {
    // The normal program stop; the run is made again on the dropped disk.
    restartRequested_ = stopping_ = true;
    platform::Halt(host::Code(host::ExitStatus::Success));
  }
  if (closeRequested_ && !stopping_) {
    // The normal program stop: the stop hooks (music) run first.
    stopping_ = true;
    platform::Halt(host::Code(host::ExitStatus::Success));
  }
  Ticks untilPresent = nextPresent_ > now ? nextPresent_ - now : 0;
  const bool quiet = unchangedFrames_ >= kIdleFrames && !(stream_ && stream_->Started());
  return machineNow + (quiet ? std::max(untilPresent, Ticks(1))
                             : std::clamp(untilPresent, Ticks(1), kPollInterval));
}

// The machine stands still: only the window's own keys and a close are taken, the sound device
// rests, and the host clock is moved on by the time paused, so the machine never sees it.
void WindowHost::WaitWhilePaused() {
  const auto pauseStart = std::chrono::steady_clock::now();
  if (stream_) SDL_PauseAudioDevice(device_.id(), 1);
  while (paused_ && !closeRequested_) {
    if (hangupArrived.exchange(false)) closeRequested_ = true;
    note_ = platform::Cp437("Paused (Pause: go on)");
    noteUntil_ = HostNow() + kNoteDuration;
    Present();
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kPausedWaitMs)) HandleEvent(event);
  }
  note_.clear();
  clockStart_ += std::chrono::steady_clock::now() - pauseStart;
  if (stream_ && stream_->Started()) SDL_PauseAudioDevice(device_.id(), 0);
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
    case SDL_DROPFILE:
      // The last drop wins; a drop while stopping waits for the next run.
      if (takesDrops_ && event.drop.file) dropped_ = event.drop.file;
      SDL_free(event.drop.file);
      break;
    case SDL_AUDIODEVICEREMOVED:
      if (!event.adevice.iscapture && event.adevice.which == device_.id()) LoseAudio();
      break;
    case SDL_KEYDOWN:
      HandleKeyDown(event.key);
      break;
    case SDL_TEXTINPUT:
      if (chooser_) {
        const char typed = event.text.text[0];
        if (std::isalnum(static_cast<unsigned char>(typed))) chooser_->Type(typed);
        redraw_ = true;
      } else if (!paused_) {
        for (BiosKey key : MapTextInput(event.text.text, lastScancode_))
          platform::PushKey(key.character, key.scanCode);
      }
      lastScancode_ = SDL_SCANCODE_UNKNOWN;
      break;
    case SDL_MOUSEMOTION:
      if (chooser_) {
        ShowHostCursor(true);
      } else if (!paused_) {
        HandleMouse(event.motion.x, event.motion.y);
      }
      break;
    case SDL_MOUSEWHEEL:
      if (chooser_ || (!paused_ && wheelAsArrows_)) HandleWheel(event.wheel);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (chooser_) {
        if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT)
          HandleChooserClick(event.button.x, event.button.y);
        break;
      }
      if (paused_) break;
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

// A notch of the wheel is three lines: three arrow keys, typed as the keyboard buffer takes them
// so that a fast turn never overflows it.
void WindowHost::HandleWheel(const SDL_MouseWheelEvent& wheel) {
  constexpr int kLinesPerNotch = 3;
  constexpr platform::Keystroke kUp{0, 0x48}, kDown{0, 0x50};
  const int notches = wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -wheel.y : wheel.y;
  if (chooser_) {
    chooser_->Wheel(notches);
    redraw_ = true;
    return;
  }
  if (notches == 0) return;
  const platform::Keystroke key = notches > 0 ? kUp : kDown;
  typing_.insert(typing_.begin(), std::size_t(std::abs(notches) * kLinesPerNotch), key);
}

void WindowHost::HandleKeyDown(const SDL_KeyboardEvent& key) {
  KeyDownResult result = MapKeyDown(key.keysym.sym, key.keysym.scancode, key.keysym.mod);
  lastScancode_ = SDL_SCANCODE_UNKNOWN;
  const bool once = !key.repeat;
  if (chooser_ && HandleChooserKey(result, once)) return;
  switch (result.action) {
    case KeyAction::Bios:
      if (!paused_) platform::PushKey(result.key.character, result.key.scanCode);
      break;
    case KeyAction::CtrlBreak:
      if (!paused_) platform::PressCtrlBreak();
      break;
    case KeyAction::KeyHelp:
      if (once) keyHelpShown_ = !keyHelpShown_;
      break;
    case KeyAction::ChooseDisk:
      if (once) OpenChooser();
      break;
    case KeyAction::Pause:
      if (once) paused_ = !paused_;
      break;
    case KeyAction::Mute:
    case KeyAction::VolumeDown:
    case KeyAction::VolumeUp:
      if (!stream_) {
        // Neither a device nor a volume to change: saying "Sound off" would pretend one.
        if (once) ShowNote("No sound: there is no sound device");
        break;
      }
      if (result.action == KeyAction::VolumeDown) {
        ChangeVolume(-kVolumeStepPercent);
      } else if (result.action == KeyAction::VolumeUp) {
        ChangeVolume(kVolumeStepPercent);
      } else if (once) {
        muted_ = !muted_;
        stream_->SetVolume(muted_ ? 0 : volumePercent_);
        ShowNote(muted_ ? "Sound off (F8: on)" : "Sound on");
      }
      break;
    case KeyAction::ToggleFullscreen:
      if (once) ToggleFullscreen();
      break;
    case KeyAction::Screenshot:
    case KeyAction::RawScreenshot:
      if (once) SaveScreenshot(result.action == KeyAction::Screenshot);
      break;
    case KeyAction::CopyText:
      if (once) CopyScreenText();
      break;
    case KeyAction::None:
      lastScancode_ = key.keysym.scancode;  // the text input that follows types its character
      break;
  }
}

// F3: the chooser over the picture, until a disk is chosen or it is closed; the program runs on
// beneath it but gets no input.
void WindowHost::OpenChooser() {
  if (!takesDrops_) return ShowNote("--watch keeps its disk: no other is opened");
  const std::vector<std::filesystem::path> recent = ReadRecentDisks(RecentDisksPath());
  const bool desktop = desktopChooser_.Available();
  chooser_.emplace(recent, ChooserStartFolder(recent),
                   DesktopChooserLines{desktop && desktopChooser_.PicksFolders(), desktop});
  ShowHostCursor(true);
  redraw_ = true;
}

// A key while the chooser is open: the program's keys move through it, F3 closes it; the
// window's other keys keep working (false).
bool WindowHost::HandleChooserKey(const KeyDownResult& result, bool once) {
  using Key = DiskChooser::Key;
  static constexpr std::pair<std::uint8_t, Key> kKeys[] = {
      {0x48, Key::Up},   {0x50, Key::Down}, {0x49, Key::PageUp}, {0x51, Key::PageDown},
      {0x47, Key::Home}, {0x4F, Key::End},  {0x1C, Key::Enter},  {0x4D, Key::Into},
      {0x4B, Key::Back}, {0x0E, Key::Back}, {0x01, Key::Close},
  };
  switch (result.action) {
    case KeyAction::ChooseDisk:
      if (once) TakeChooserOutcome({true, {}, DiskChooser::Ask::Nothing});
      return true;
    case KeyAction::Bios:
      for (const auto& [scanCode, key] : kKeys) {
        if (scanCode == result.key.scanCode) TakeChooserOutcome(chooser_->Press(key));
      }
      return true;
    case KeyAction::CtrlBreak:
      return true;
    default:
      return false;
  }
}

void WindowHost::HandleChooserClick(int windowX, int windowY) {
  bool insidePicture = false;
  const FramePoint point = FramePointAtWindow(windowX, windowY, insidePicture);
  if (insidePicture) TakeChooserOutcome(chooser_->Click(point.x, point.y));
}

// A disk chosen is opened as a dropped one is: through the program's normal stop, which a pause
// would hold up.
void WindowHost::TakeChooserOutcome(const DiskChooser::Outcome& outcome) {
  redraw_ = true;
  if (outcome.ask != DiskChooser::Ask::Nothing)
    return AskTheDesktop(outcome.ask == DiskChooser::Ask::Folder);
  if (!outcome.close && outcome.disk.empty()) return;
  if (!outcome.disk.empty()) {
    dropped_ = outcome.disk;
    paused_ = false;
  }
  chooser_.reset();
}

// The desktop's file chooser in place of ours, over the window, until it answers.
void WindowHost::AskTheDesktop(bool folder) {
  if (!desktopChooser_.Ask(folder, window_.get(),
                           folder ? "Open a disk: its folder" : "Open a disk")) {
    ShowNote("The desktop's file chooser did not answer");
    return;
  }
  chooser_.reset();
}

// The desktop's answer: the disk chosen is opened; cancelled, our chooser comes back.
void WindowHost::TakeDesktopAnswer() {
  const std::optional<std::filesystem::path> answer = desktopChooser_.TakeAnswer();
  if (!answer) return;
  if (answer->empty()) return OpenChooser();
  dropped_ = *answer;
}

void WindowHost::ChangeVolume(int stepPercent) {
  volumePercent_ = std::clamp(volumePercent_ + stepPercent, 0, 100);
  muted_ = false;
  stream_->SetVolume(volumePercent_);
  ShowNote("Volume " + std::to_string(volumePercent_) + " %");
}

PictureLayout WindowHost::CurrentLayout() const {
  int outputWidth = 0, outputHeight = 0;
  SDL_GetRendererOutputSize(renderer_.get(), &outputWidth, &outputHeight);
  return LayoutPicture(shown_.width, shown_.height, outputWidth, outputHeight, scaling_);
}

// The frame pixel under a window position (clamped to the frame), and whether the position lies
// on the picture.
FramePoint WindowHost::FramePointAtWindow(int windowX, int windowY, bool& insidePicture) const {
  int windowWidth = 1, windowHeight = 1, outputWidth = 1, outputHeight = 1;
  SDL_GetWindowSize(window_.get(), &windowWidth, &windowHeight);
  SDL_GetRendererOutputSize(renderer_.get(), &outputWidth, &outputHeight);
  int x = windowX * outputWidth / std::max(windowWidth, 1);
  int y = windowY * outputHeight / std::max(windowHeight, 1);
  PictureLayout layout = CurrentLayout();
  insidePicture = InsidePicture(layout, x, y);
  return FramePointAt(layout, shown_.width, shown_.height, x, y);
}

// A window position: the pointer goes to the frame pixel under it, and the host's pointer hides
// over the picture.
void WindowHost::HandleMouse(int windowX, int windowY) {
  if (shown_.width == 0) return;
  bool insidePicture = false;
  const FramePoint point = FramePointAtWindow(windowX, windowY, insidePicture);
  platform::MouseMoveToPixel(point.x, point.y);
  ShowHostCursor(!insidePicture);
}

void WindowHost::ShowHostCursor(bool shown) {
  if (shown == hostCursorShown_) return;
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
  hostCursorShown_ = shown;
}

void WindowHost::ToggleFullscreen() {
  fullscreen_ = !fullscreen_;
  SDL_SetWindowFullscreen(window_.get(), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  ShowNote(fullscreen_ ? "Fullscreen (F11 or Alt+Enter: window)" : "Window");
  redraw_ = true;
}

// F12: the screen as the window shows it (at 4:3, in the scaling mode, without the pointer and
// the notes); Shift+F12: the frame itself, as headless screenshots are.
void WindowHost::SaveScreenshot(bool asSeen) {
  const std::filesystem::path folder = shotDir_.empty() ? PicturesFolder() : shotDir_;
  auto fail = [this](const std::filesystem::path& where, const std::string& reason) {
    screenshotFailed_ = true;
    std::fprintf(stderr, "diskmag: screenshot not saved in %s: %s\n", where.string().c_str(),
                 reason.c_str());
    ShowNote("Screenshot failed: " + reason);
  };
  if (folder.empty()) return fail("(no pictures folder)", "no home folder; use --shot-dir");
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail(folder, error.message());
  if (access(folder.c_str(), W_OK) != 0) return fail(folder, std::strerror(errno));
  platform::IndexedFrame frame;
  platform::RenderFrame(frame);
  // As seen: scaled as the window scales it, which may blend colours, so in RGB.
  const auto scaled = [&] {
    int outputWidth = 0, outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &outputWidth, &outputHeight);
    const int width = ScreenshotFactor(frame.width, outputWidth, outputHeight) * frame.width;
    return ScaleFrame(platform::RgbFrame(frame), width,
                      width * platform::kDisplayAspectHeight / platform::kDisplayAspectWidth,
                      scaling_);
  };
  const std::filesystem::path path = NextScreenshotPath(folder);
  const bool written = asSeen && frame.width > 0 ? WritePng(path, scaled()) : WritePng(path, frame);
  if (!written) return fail(path, "the picture could not be written");
  std::fprintf(stderr, "diskmag: screenshot %s\n", path.string().c_str());
  ShowNote("Saved " + path.filename().string());
}

// Ctrl+Shift+C: the screen's text as a reader takes it, without the empty rows at its end, on
// the clipboard as UTF-8.
void WindowHost::CopyScreenText() {
  std::string text = platform::ScreenTextUtf8();
  text.erase(text.find_last_not_of('\n') + 1);
  if (text.empty()) return ShowNote("No text on this screen to copy");
  if (SDL_SetClipboardText(text.c_str()) != 0)
    return ShowNote(std::string("Text not copied: ") + SDL_GetError());
  const auto lines = std::count(text.begin(), text.end(), '\n') + 1;
  ShowNote("Text copied (" + std::to_string(lines) + (lines == 1 ? " line)" : " lines)"));
}

void WindowHost::ShowNote(std::string text) {
  note_ = platform::Cp437(text);
  noteUntil_ = HostNow() + kNoteDuration;
}

// Renders the frame; when anything visible changed, composes the pointer and the note (or the
// key help) over it and presents it in the scaling mode. Returns whether it did.
bool WindowHost::Present() {
  // An unchanged screen is not rendered again: its picture is the one shown.
  const bool rendered = platform::RenderFrameIfChanged(frame_);
  platform::MousePointerView pointer = platform::MousePointer();
  if (!note_.empty() && HostNow() >= noteUntil_) note_.clear();
  static const std::string kKeyHelp =
      platform::Cp437("Window keys:\n" + HostKeysText("", kKeyHelpColumn, KeyPlace::Window) +
                      "F1: close this list");
  const std::string& note = keyHelpShown_ ? kKeyHelp : note_;
  const bool samePicture = !rendered || SamePicture(frame_, shown_);
  if (!redraw_ && samePicture && SamePointer(pointer, shownPointer_) && note == shownNote_)
    return false;
  if (rendered) std::swap(frame_, shown_);
  shownPointer_ = pointer;
  shownNote_ = note;
  redraw_ = false;

  // The pointer, the chooser and the note go over a copy of the picture, in the frame the next
  // render overwrites whole.
  frame_ = shown_;
  DrawPointer(frame_, pointer);
  if (chooser_) chooser_->Draw(frame_);
  if (!note.empty()) DrawNote(frame_, note);

  PictureLayout layout = CurrentLayout();
  SDL_Renderer* renderer = renderer_.get();
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  if (frame_.width > 0 && UpdateTextures(layout)) {
    SDL_UpdateTexture(frameTexture_.get(), nullptr, frame_.pixels.data(),
                      frame_.width * int(sizeof(std::uint32_t)));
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

// The frame's streaming texture and, in the sharp mode, the whole-factor enlargement (linear),
// made anew when the frame's size or the layout's factors
// change.
bool WindowHost::UpdateTextures(const PictureLayout& layout) {
  SDL_Renderer* renderer = renderer_.get();
  if (!frameTexture_ || textureWidth_ != shown_.width || textureHeight_ != shown_.height) {
    frameTexture_.reset(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                          SDL_TEXTUREACCESS_STREAMING, shown_.width,
                                          shown_.height));
    if (!frameTexture_) {
      DISKMAG_SDL_ERROR("SDL_CreateTexture");
      return false;
    }
    textureWidth_ = shown_.width;
    textureHeight_ = shown_.height;
    upscaled_.reset();
    upscaledWidth_ = upscaledHeight_ = 0;
  }
  // An enlargement the size of the destination is the renderer's nearest step itself.
  const int width = shown_.width * layout.upscaleX, height = shown_.height * layout.upscaleY;
  const bool enlarged = scaling_ == ScalingMode::Sharp && renderTargets_ &&
                        (layout.upscaleX > 1 || layout.upscaleY > 1) &&
                        (width != layout.destination.w || height != layout.destination.h);
  if (!enlarged) {
    upscaled_.reset();
    upscaledWidth_ = upscaledHeight_ = 0;
  } else if (upscaledWidth_ != width || upscaledHeight_ != height) {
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
  // Nearest sampling only where it keeps every pixel (into the enlargement, or a destination at
  // least the frame's size): a smaller picture drawn in one step is smoothed, never sampled
  // nearest, which would drop pixel columns.
  const bool nearest = scaling_ != ScalingMode::Smooth &&
                       (upscaled_ || NearestKeepsEveryPixel(layout, shown_.width, shown_.height));
  SDL_SetTextureScaleMode(frameTexture_.get(),
                          nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  return true;
}

}  // namespace host::sdl
