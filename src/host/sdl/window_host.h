#pragma once
// The window front end's host link: an SDL window showing the emulated screen, the host's
// keyboard and mouse as the PC's, and the converter's stream on the audio device.
//
// Everything but the audio callback runs on the machine's thread: the machine polls the host
// (events, audio production, presenting), and sleeps through SleepUntil, which waits on SDL's
// event queue so that input wakes it. A frame is rendered at the display's rate and presented
// only when it, the pointer or the note changed; a screen that has not changed for half a second
// is looked at less often until it changes or input comes, so an idle screen costs almost
// nothing. The window's own keys (host/common/host_keys.h) never reach the program; while paused,
// the poll waits for them alone, the host clock stands still and other input is dropped.

#include <SDL.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/common/converter_stream.h"
#include "host/common/disk_chooser.h"
#include "host/common/front_end.h"
#include "host/common/host_keys.h"
#include "host/common/picture.h"
#include "host/common/wav_writer.h"
#include "host/sdl/desktop_file_chooser.h"
#include "host/sdl/sdl_handles.h"

namespace host::sdl {

class WindowHost final : public FrontEndLink {
 public:
  // Opens the window (std::runtime_error when there is no display that shows one) and the audio
  // device (silent without one, with a line on standard error) and the WAV recording when asked
  // for. SIGHUP closes the window as SIGINT and SIGTERM do, while the host lives.
  explicit WindowHost(const RunOptions& options);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  // The host clock starts at 0 now (called right after the machine's reset).
  void Start() override;
  // After the program stopped: finishes the WAV recording at `machineNow`; false (with a message)
  // when it could not be written, or when a screenshot could not be.
  bool Finish(platform::Ticks machineNow) override;

  platform::Ticks Poll(platform::Ticks machineNow) override;
  // Whether the last run stopped for a change of the disk (--watch) or a drop; clears it.
  bool TakeRestart();
  // The folder or archive whose drop stopped the last run (empty for none); clears it.
  std::filesystem::path TakeDropped();
  // UTF-8; the bytes of a host name that are not are read as Latin-1.
  void SetTitle(const std::string& title);
  // A note shown for `seconds` over the picture from the next run's start.
  void NoteAtStart(std::string text, int seconds);
  // Keystrokes typed into the next run as its keyboard buffer takes them.
  void TypeAtStart(std::vector<platform::Keystroke> keys);
  platform::Ticks HostNow() override;
  void SleepUntil(platform::Ticks hostTime) override;
  void ConverterByte(platform::Ticks machineTime, std::uint8_t value) override;

 private:
  void OpenWindow(const RunOptions& options);
  void OpenAudio(const RunOptions& options);
  void LoseAudio();
  void HandleEvent(const SDL_Event& event);
  void HandleKeyDown(const SDL_KeyboardEvent& key);
  void HandleMouse(int windowX, int windowY);
  void HandleWheel(const SDL_MouseWheelEvent& wheel);
  void OpenChooser();
  bool HandleChooserKey(const KeyDownResult& result, bool once);
  void HandleChooserClick(int windowX, int windowY);
  void TakeChooserOutcome(const DiskChooser::Outcome& outcome);
  void AskTheDesktop(bool folder);
  void TakeDesktopAnswer();
  FramePoint FramePointAtWindow(int windowX, int windowY, bool& insidePicture) const;
  void ShowHostCursor(bool shown);
  void WaitWhilePaused();
  PictureLayout CurrentLayout() const;
  void ToggleFullscreen();
  void ChangeVolume(int stepPercent);
  void SaveScreenshot(bool asSeen);
  void CopyScreenText();
  void ShowNote(std::string text);
  bool Present();
  bool UpdateTextures(const PictureLayout& layout);
  static void AudioCallback(void* self, Uint8* stream, int length);

  std::unique_ptr<Subsystem> video_;
  WindowPtr window_;
  RendererPtr renderer_;
  TexturePtr frameTexture_, upscaled_;
  int textureWidth_ = 0, textureHeight_ = 0, upscaledWidth_ = 0, upscaledHeight_ = 0;
  bool renderTargets_ = false;
  ScalingMode scaling_ = ScalingMode::Sharp;

  std::chrono::steady_clock::time_point clockStart_ = std::chrono::steady_clock::now();
  platform::Ticks presentPeriod_ = 0, nextPresent_ = 0;
  platform::Frame frame_, shown_;  // the render (then the composed picture); the picture shown
  platform::MousePointerView shownPointer_;
  std::string shownNote_;
  bool redraw_ = true;
  int unchangedFrames_ = 0;
  bool fullscreen_ = false;
  bool hostCursorShown_ = true;

  std::vector<SDL_Event> pending_;  // taken from the queue while sleeping
  SDL_Scancode lastScancode_ = SDL_SCANCODE_UNKNOWN;
  bool queueSeenEmpty_ = false;  // by a sleep since the last poll
  bool closeRequested_ = false, stopping_ = false;
  bool paused_ = false, keyHelpShown_ = false;

  std::string note_;
  platform::Ticks noteUntil_ = 0;
  std::string startNote_;
  int startNoteSeconds_ = 0;
  int watchDescriptor_ = -1;  // --watch: readable when the disk changed
  bool restartRequested_ = false;
  bool takesDrops_ = false;
  bool wheelAsArrows_ = true;
  std::filesystem::path dropped_;
  std::optional<DiskChooser> chooser_;       // F3: open over the picture, taking all input
  DesktopFileChooser desktopChooser_;        // the portal's, asked from the chooser
  std::vector<platform::Keystroke> typing_;  // the next first, at the back
  std::filesystem::path shotDir_;
  bool screenshotFailed_ = false;  // turns the program's 0 into the output failure status

  int volumePercent_ = 100;
  bool muted_ = false;
  std::unique_ptr<Subsystem> audio_;
  std::unique_ptr<ConverterStream> stream_;
  AudioDevice device_;  // closed before the stream it reads goes
  std::unique_ptr<WavWriter> wav_;
  struct sigaction previousHangup_ {};
};

}  // namespace host::sdl
