#pragma once
// RAII holders for the SDL handles of the window front end, and the report of a failed SDL call
// (with SDL_GetError and the place of the call).

#include <SDL.h>

#include <memory>

namespace host::sdl {

struct WindowDeleter {
  void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
};
struct RendererDeleter {
  void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
};
struct TextureDeleter {
  void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
};
struct SurfaceDeleter {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};

using WindowPtr = std::unique_ptr<SDL_Window, WindowDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, RendererDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, TextureDeleter>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// One SDL subsystem, initialised for the holder's lifetime. `ok()` tells whether it came up.
class Subsystem {
 public:
  explicit Subsystem(Uint32 flags) : flags_(SDL_InitSubSystem(flags) == 0 ? flags : 0) {}
  ~Subsystem() {
    if (flags_ != 0) SDL_QuitSubSystem(flags_);
  }
  Subsystem(const Subsystem&) = delete;
  Subsystem& operator=(const Subsystem&) = delete;
  bool ok() const { return flags_ != 0; }

 private:
  Uint32 flags_;
};

// An opened audio device, closed by the holder (which stops its callback first).
class AudioDevice {
 public:
  AudioDevice() = default;
  ~AudioDevice() { Reset(0); }
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;
  SDL_AudioDeviceID id() const { return id_; }
  void Reset(SDL_AudioDeviceID id) {
    if (id_ != 0) SDL_CloseAudioDevice(id_);
    id_ = id;
  }

 private:
  SDL_AudioDeviceID id_ = 0;
};

// Writes "diskmag: <what>: <SDL_GetError()> (file:line)" to standard error.
void ReportSdlError(const char* what, const char* file, int line);

}  // namespace host::sdl

#define DISKMAG_SDL_ERROR(what) ::host::sdl::ReportSdlError((what), __FILE__, __LINE__)
