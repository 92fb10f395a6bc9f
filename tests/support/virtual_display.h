#pragma once
// An Xvfb of the test's own on a free display, when the environment names no X server: Start
// sets DISPLAY (and SDL_VIDEODRIVER=x11) for the test process and its children. Returns false
// when no server could be started (the test then skips).

#include <sys/types.h>

namespace support {

class VirtualDisplay {
 public:
  VirtualDisplay() = default;
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;
  ~VirtualDisplay();

  bool Start();

 private:
  pid_t pid_ = -1;
};

}  // namespace support
