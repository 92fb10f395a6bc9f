// The window front end in-process on an X server (a private Xvfb when none is set): the program
// runs inside RunWindow and pushes synthetic SDL events, as a user's keys, mouse and window
// close. Skipped when no X server can be started.

#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "authoring/png_reader.h"
#include "host/common/exit_status.h"
#include "host/common/recent_disks.h"
#include "host/headless/run_headless.h"
#include "host/sdl/run_window.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/pc/mouse.h"
#include "platform/pc/ports.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/runtime.h"
#include "platform/video/video.h"
#include "support/temp_folder.h"
#include "support/virtual_display.h"

namespace {

bool stopHookRan = false;
void RecordStop() { stopHookRan = true; }

void PushKeyDown(SDL_Keycode keycode, SDL_Scancode scancode, Uint16 modifiers = KMOD_NONE) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = keycode;
  event.key.keysym.scancode = scancode;
  event.key.keysym.mod = modifiers;
  SDL_PushEvent(&event);
}

void PushText(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
  SDL_PushEvent(&event);
}

void PushMouse(Uint32 type, int x, int y, Uint8 button = 0) {
  SDL_Event event{};
  event.type = type;
  if (type == SDL_MOUSEMOTION) {
    event.motion.x = x;
    event.motion.y = y;
  } else {
    event.button.x = x;
    event.button.y = y;
    event.button.button = button;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  }
  SDL_PushEvent(&event);
}

// Waits until the window has taken every key and text event pushed so far from SDL's queue.
void WaitUntilTaken() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_TEXTINPUT) > 0 &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Closes the window and waits for the stop that follows.
[[noreturn]] void CloseAndWait() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  SDL_PushEvent(&event);
  for (;;) platform::ReadKey();
}

platform::Registers Interrupt(std::uint8_t number, std::uint16_t ax) {
  platform::Registers regs;
  regs.ax = ax;
  platform::Intr(number, regs);
  return regs;
}

void Wait(int ms) { platform::WaitTicks(platform::MsToTicks(ms)); }

// Mode 13h with a pattern of four colours and the mouse pointer shown over it.
void DrawTestPicture() {
  Interrupt(0x10, 0x0013);
  const std::uint8_t colours[4][3] = {{63, 0, 0}, {0, 63, 0}, {0, 0, 63}, {63, 63, 63}};
  platform::PortOut(0x3C8, 1);
  for (const auto& colour : colours) {
    for (std::uint8_t component : colour) platform::PortOut(0x3C9, component);
  }
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x)
      platform::MemWrite(0xA000, std::uint16_t(y * 320 + x),
                         std::uint8_t(1 + (x / 40 + y / 50) % 4));
  }
  Interrupt(0x33, 0x0000);
  Interrupt(0x33, 0x0001);
  platform::MouseMoveTo(200, 100);  // frame pixel 100, 100
}

// Sends `value` to the converter through the DSP at 22Ch about once a millisecond for `ms`.
void PlayLevel(std::uint8_t value, int ms) {
  for (int i = 0; i < ms; ++i) {
    platform::PortOut(0x22C, 0x10);
    platform::PortOut(0x22C, value);
    Wait(1);
  }
}

void StartCard() {
  platform::PortOut(0x226, 1);
  platform::PortOut(0x226, 0);
  platform::PortIn(0x22A);
  platform::PortOut(0x22C, 0xD1);
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::vector<std::uint8_t> bytes(std::filesystem::file_size(path));
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {};
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  return bytes;
}

// Sets an environment variable for one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (old_.empty()) {
      unsetenv(name_);
    } else {
      setenv(name_, old_.c_str(), 1);
    }
  }

 private:
  const char* name_;
  std::string old_;
};

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // SDL's own software renderer: Mesa's software OpenGL runs worker threads built without
    // ThreadSanitizer, whose locking it cannot follow.
    setenv("SDL_RENDER_DRIVER", "software", 0);
    display = new support::VirtualDisplay;
    available = display->Start() && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (available) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  static void TearDownTestSuite() {
    delete display;
    display = nullptr;
  }
  void SetUp() override {
    if (!available) GTEST_SKIP() << "no X server could be started";
    stopHookRan = false;
    options.scale = 1;
    options.windowTitle = "diskmag test";
    options.shotDir = folder.path();
  }

  static inline support::VirtualDisplay* display = nullptr;
  static inline bool available = false;
  support::TempFolder folder{"window-test"};
  host::RunOptions options;
};

TEST_F(WindowTest, KeysReachTheProgramAndClosingStopsItWithZero) {
  std::vector<std::uint16_t> keys;
  int exitCode = host::RunWindow(options, [&] {
    platform::AddStopHook(RecordStop);
    PushKeyDown(SDLK_DOWN, SDL_SCANCODE_DOWN);
    PushKeyDown(SDLK_QUOTE, SDL_SCANCODE_APOSTROPHE);  // a German keyboard's ä key
    PushText("ä");
    PushKeyDown(SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL);
    for (int i = 0; i < 3; ++i) keys.push_back(Interrupt(0x16, 0x0000).ax);
    CloseAndWait();
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(stopHookRan);
  EXPECT_EQ(keys, (std::vector<std::uint16_t>{0x5000, 0x2884, 0x1E01}));
}

TEST_F(WindowTest, TerminationSignalsStopTheProgramWithZero) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    stopHookRan = false;
    bool handled = false;
    int exitCode = host::RunWindow(options, [&] {
      platform::AddStopHook(RecordStop);
      struct sigaction current {};
      sigaction(signal, nullptr, &current);
      handled = current.sa_handler != SIG_DFL;  // the window turns it into a close
      if (!handled) platform::Halt(3);
      std::raise(signal);
      for (;;) platform::ReadKey();
    });
    ASSERT_TRUE(handled) << strsignal(signal);
    EXPECT_EQ(exitCode, 0) << strsignal(signal);
    EXPECT_TRUE(stopHookRan) << strsignal(signal);
  }
  struct sigaction after {};
  sigaction(SIGHUP, nullptr, &after);
  EXPECT_EQ(after.sa_handler, SIG_DFL);  // given back when the window closed
}

// Pause: the machine's clock stands still while the real one runs on, and input that comes in
// meanwhile never reaches the program; the Pause key itself does not either. A user thread
// types once the window has taken the Pause key, holds the pause for kHeld of real time once the
// window has taken the typing too, and ends it.
TEST_F(WindowTest, PauseStopsTheMachineClockAndDropsInput) {
  constexpr auto kHeld = std::chrono::milliseconds(500);
  platform::Ticks machineWaited = 0;
  bool keyAfterPause = true;
  std::chrono::steady_clock::duration realWaited{};
  std::thread user;
  int exitCode = host::RunWindow(options, [&] {
    Wait(40);
    const auto realStart = std::chrono::steady_clock::now();
    const platform::Ticks machineStart = platform::Now();
    PushKeyDown(SDLK_PAUSE, SDL_SCANCODE_PAUSE);
    user = std::thread([kHeld] {
      WaitUntilTaken();
      PushKeyDown(SDLK_DOWN, SDL_SCANCODE_DOWN);
      PushText("x");
      WaitUntilTaken();
      std::this_thread::sleep_for(kHeld);
      PushKeyDown(SDLK_PAUSE, SDL_SCANCODE_PAUSE);
    });
    Wait(100);
    machineWaited = platform::Now() - machineStart;
    realWaited = std::chrono::steady_clock::now() - realStart;
    keyAfterPause = platform::KeyPressed();
    CloseAndWait();
  });
  user.join();
  EXPECT_EQ(exitCode, 0);
  EXPECT_GE(realWaited, kHeld);
  EXPECT_LT(machineWaited, platform::MsToTicks(300));  // the 100 ms asked for, not the pause
  EXPECT_FALSE(keyAfterPause);
}

// The sound server going away: one note, and the program goes on without sound.
TEST_F(WindowTest, LostSoundDeviceGivesOneNoteAndTheProgramGoesOn) {
  testing::internal::CaptureStderr();
  int exitCode = host::RunWindow(options, [] {
    StartCard();
    PlayLevel(0xFC, 20);
    for (int i = 0; i < 2; ++i) {
      SDL_Event event{};
      event.type = SDL_AUDIODEVICEREMOVED;
      event.adevice.which = 2;  // the first device opened
      SDL_PushEvent(&event);
      PlayLevel(0x40, 20);
    }
    CloseAndWait();
  });
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_NE(errors.find("went away"), std::string::npos) << errors;
}

TEST_F(WindowTest, HostMouseMovesThePointerInTheDriversRange) {
  platform::Registers state;
  int exitCode = host::RunWindow(options, [&] {
    Interrupt(0x10, 0x0012);
    Interrupt(0x33, 0x0000);
    Interrupt(0x33, 0x0001);
    Wait(40);  // a frame presented: the window knows the picture's size
    PushMouse(SDL_MOUSEMOTION, 320, 240);
    PushMouse(SDL_MOUSEBUTTONDOWN, 320, 240, SDL_BUTTON_LEFT);
    Wait(20);
    state = Interrupt(0x33, 0x0003);
    CloseAndWait();
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(state.bx, 1);
  EXPECT_EQ(state.cx, 320);  // a 640×480 window shows the 640×480 screen one to one
  EXPECT_EQ(state.dx, 240);
}

TEST_F(WindowTest, RawScreenshotShowsTheScreenWithoutThePointerAsHeadlessDoes) {
  platform::Frame shown;
  int exitCode = host::RunWindow(options, [&] {
    DrawTestPicture();
    Wait(40);
    ASSERT_TRUE(platform::MousePointer().visible);
    PushKeyDown(SDLK_F12, SDL_SCANCODE_F12, KMOD_LSHIFT);
    Wait(40);
    platform::RenderFrame(shown);
    CloseAndWait();
  });
  EXPECT_EQ(exitCode, 0);
  std::filesystem::path shot = options.shotDir / "diskmag-0001.png";
  ASSERT_TRUE(std::filesystem::exists(shot));
  authoring::RgbImage image = authoring::ReadPng(shot);
  ASSERT_EQ(image.width, shown.width);
  ASSERT_EQ(image.height, shown.height);
  for (int i = 0; i < image.width * image.height; ++i) {
    std::uint32_t p = shown.pixels[i];
    authoring::Rgb expected{std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)};
    ASSERT_EQ(image.pixels[i], expected) << "pixel " << i;
  }
  EXPECT_EQ(image.at(100, 100), (authoring::Rgb{255, 0, 0}));  // under the pointer's tip

  platform::Frame headless;
  host::RunOptions headlessOptions;
  headlessOptions.scriptText = "wait 500ms\nshot same.png\n";  // after the drawing
  headlessOptions.timeLimitSeconds = 0.1;
  headlessOptions.onShot = [&](const std::string&, const platform::IndexedFrame& frame) {
    headless = platform::RgbFrame(frame);
  };
  host::RunHeadless(headlessOptions, [] {
    DrawTestPicture();
    for (;;) platform::ReadKey();
  });
  EXPECT_EQ(headless.width, shown.width);
  EXPECT_EQ(headless.height, shown.height);
  EXPECT_TRUE(headless.pixels == shown.pixels);
}

// F12: the picture as the window shows it, k·W × k·W·3/4 for the largest k that fits, in the
// scaling mode; a 320×200 picture in a 640×480 window comes out 640×480. Away from the colour
// blocks' edges every mode shows the block's colour; integer scaling repeats whole pixels.
TEST_F(WindowTest, ScreenshotAsSeenIsTheWindowsPictureInEachScalingMode) {
  for (host::ScalingMode mode :
       {host::ScalingMode::Sharp, host::ScalingMode::Integer, host::ScalingMode::Smooth}) {
    options.scaling = mode;
    std::filesystem::remove_all(options.shotDir);
    platform::Frame shown;
    int exitCode = host::RunWindow(options, [&] {
      DrawTestPicture();
      Wait(40);
      PushKeyDown(SDLK_F12, SDL_SCANCODE_F12);
      Wait(40);
      platform::RenderFrame(shown);
      CloseAndWait();
    });
    EXPECT_EQ(exitCode, 0);
    std::filesystem::path shot = options.shotDir / "diskmag-0001.png";
    ASSERT_TRUE(std::filesystem::exists(shot));
    authoring::RgbImage image = authoring::ReadPng(shot);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    auto source = [&](int x, int y) {
      std::uint32_t p = shown.pixels[std::size_t(y) * 320 + x];
      return authoring::Rgb{std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)};
    };
    for (int y = 12; y < 480; y += 120) {
      for (int x = 20; x < 640; x += 80) EXPECT_EQ(image.at(x, y), source(x / 2, y * 200 / 480));
    }
    if (mode == host::ScalingMode::Integer) {
      for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 640; ++x)
          ASSERT_EQ(image.at(x, y), source(x / 2, y * 200 / 480)) << x << "," << y;
      }
    }
  }
}

TEST_F(WindowTest, AWavThatCannotBeWrittenTurnsTheProgramsZeroInto74) {
  options.wavPath = "/dev/full";
  testing::internal::CaptureStderr();
  const int exitCode = host::RunWindow(options, [] {
    StartCard();
    PlayLevel(0xFC, 300);
    CloseAndWait();
  });
  const std::string message = testing::internal::GetCapturedStderr();
  EXPECT_EQ(exitCode, host::Code(host::ExitStatus::OutputFailed));
  EXPECT_NE(message.find("cannot write /dev/full: No space left on device"), std::string::npos)
      << message;
}

TEST_F(WindowTest, ConverterBytesReachTheDeviceAsHeldValuesAndTheWav) {
  options.audioFilter = host::AudioFilter::None;
  std::filesystem::path deviceFile = options.shotDir / "device.raw";
  ScopedEnv driver("SDL_AUDIODRIVER", "disk");
  ScopedEnv file("SDL_DISKAUDIOFILE", deviceFile.string());
  options.wavPath = options.shotDir / "out.wav";
  int exitCode = host::RunWindow(options, [] {
    StartCard();
    PlayLevel(0xFC, 300);
    PlayLevel(0x40, 300);
    CloseAndWait();
  });
  EXPECT_EQ(exitCode, 0);

  // The device: signed 16-bit mono, each byte's level held until the next.
  std::vector<std::uint8_t> raw = ReadBytes(deviceFile);
  auto longestRun = [&](std::int16_t level, std::size_t from, std::size_t& end) {
    std::size_t best = 0, run = 0;
    for (std::size_t i = from; i + 1 < raw.size(); i += 2) {
      auto sample = std::int16_t(raw[i] | (raw[i + 1] << 8));
      run = sample == level ? run + 1 : 0;
      if (run > best) {
        best = run;
        end = i;
      }
    }
    return best;
  };
  std::size_t highEnd = 0, lowEnd = 0;
  // 100 ms of the 300 at least: on a loaded machine the real clock may fall behind for a while.
  EXPECT_GT(longestRun((0xFC - 0x80) * 256, 0, highEnd), 48000u / 10);
  EXPECT_GT(longestRun((0x40 - 0x80) * 256, highEnd, lowEnd), 0u);  // after it

  // The recording: both levels, in order.
  std::vector<std::uint8_t> wav = ReadBytes(options.wavPath);
  ASSERT_GT(wav.size(), 44u);
  auto high = std::find(wav.begin() + 44, wav.end(), 0xFC);
  ASSERT_NE(high, wav.end());
  EXPECT_NE(std::find(high, wav.end(), 0x40), wav.end());
}

TEST_F(WindowTest, NoAudioDeviceRunsSilentWithOneLine) {
  ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
  testing::internal::CaptureStderr();
  int exitCode = host::RunWindow(options, [] {
    StartCard();
    PlayLevel(0xFC, 20);
    CloseAndWait();
  });
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  EXPECT_NE(errors.find("the music is silent"), std::string::npos) << errors;
}

}  // namespace

namespace {

// A drop onto the window stops the running program through its normal stop (the stop hooks run)
// and runs what openDropped gives for the dropped path, with its title, on the same window.
TEST_F(WindowTest, ADropStopsTheProgramAndRunsTheDroppedDisk) {
  std::filesystem::path asked;
  bool droppedRan = false;
  options.openDropped = [&](const std::filesystem::path& disk) {
    asked = disk;
    return host::RunOptions::Restart{[&] {
                                       droppedRan = true;
                                       CloseAndWait();
                                     },
                                     "",
                                     {},
                                     "diskmag — Dropped"};
  };
  const int exitCode = host::RunWindow(options, [&] {
    platform::AddStopHook(RecordStop);
    SDL_Event event{};
    event.type = SDL_DROPFILE;
    event.drop.file = SDL_strdup("/disks/Märzheft");
    SDL_PushEvent(&event);
    for (;;) platform::ReadKey();
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(stopHookRan);
  EXPECT_EQ(asked, "/disks/Märzheft");
  EXPECT_TRUE(droppedRan);
}

void PushWheel(int notches) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.y = notches;
  event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  SDL_PushEvent(&event);
}

// A wheel notch away from the reader types three Down keys, towards them three Up keys; with
// --wheel off the program sees nothing of it (the key typed after it comes first).
TEST_F(WindowTest, WheelNotchesTypeThreeArrowKeysUnlessOff) {
  std::vector<std::uint16_t> keys;
  int exitCode = host::RunWindow(options, [&] {
    PushWheel(-1);
    PushWheel(1);
    for (int i = 0; i < 6; ++i) keys.push_back(Interrupt(0x16, 0x0000).ax);
    CloseAndWait();
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(keys, (std::vector<std::uint16_t>{0x5000, 0x5000, 0x5000, 0x4800, 0x4800, 0x4800}));

  options.wheelAsArrows = false;
  keys.clear();
  exitCode = host::RunWindow(options, [&] {
    PushWheel(-1);
    PushKeyDown(SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL);
    keys.push_back(Interrupt(0x16, 0x0000).ax);
    CloseAndWait();
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(keys, (std::vector<std::uint16_t>{0x1E01}));
}

}  // namespace

namespace {

// F3 opens the chooser over the picture with the disks opened last; the keys then go to it, not
// to the program, and Enter on the recent disk stops the program through its normal stop and
// opens that disk as a drop does, also from a pause. Opened at the start (--choose), Esc closes
// it and the next key is the program's again.
TEST_F(WindowTest, TheChooserOpensADiskOpenedLast) {
  const ScopedEnv state("XDG_STATE_HOME", folder.path().string());
  // No session bus: a desktop's portal would add its lines first.
  const ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS",
                      "unix:path=" + (folder.path() / "no-bus").string());
  const std::filesystem::path recent = folder.path() / "Märzheft";
  std::filesystem::create_directories(recent);
  ASSERT_TRUE(host::AddRecentDisk(host::RecentDisksPath(), recent));
  std::filesystem::path asked;
  options.openDropped = [&](const std::filesystem::path& disk) {
    asked = disk;
    return host::RunOptions::Restart{[] { CloseAndWait(); }, "", {}, ""};
  };
  std::vector<std::uint16_t> keys;
  int exitCode = host::RunWindow(options, [&] {
    platform::AddStopHook(RecordStop);
    PushKeyDown(SDLK_F3, SDL_SCANCODE_F3);
    PushKeyDown(SDLK_DOWN, SDL_SCANCODE_DOWN);
    PushKeyDown(SDLK_UP, SDL_SCANCODE_UP);
    PushKeyDown(SDLK_RETURN, SDL_SCANCODE_RETURN);
    for (;;) keys.push_back(Interrupt(0x16, 0x0000).ax);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_TRUE(stopHookRan);
  EXPECT_EQ(asked, recent);
  EXPECT_TRUE(keys.empty());

  asked.clear();
  exitCode = host::RunWindow(options, [&] {
    PushKeyDown(SDLK_PAUSE, SDL_SCANCODE_PAUSE);
    PushKeyDown(SDLK_F3, SDL_SCANCODE_F3);
    PushKeyDown(SDLK_RETURN, SDL_SCANCODE_RETURN);
    for (;;) keys.push_back(Interrupt(0x16, 0x0000).ax);
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(asked, recent);
  EXPECT_TRUE(keys.empty());

  options.chooserAtStart = true;
  keys.clear();
  asked.clear();
  exitCode = host::RunWindow(options, [&] {
    PushKeyDown(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
    PushKeyDown(SDLK_a, SDL_SCANCODE_A, KMOD_LCTRL);
    keys.push_back(Interrupt(0x16, 0x0000).ax);
    CloseAndWait();
  });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(keys, (std::vector<std::uint16_t>{0x1E01}));
  EXPECT_EQ(asked, std::filesystem::path());
}

}  // namespace
