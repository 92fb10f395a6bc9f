#include "platform/runtime/machine_reset.h"

#include "platform/pc/devices.h"
#include "platform/video/video.h"

namespace platform {

// The order matters: memory and the timer before the devices that claim them, the adapter
// before the console and the mouse, which ask it for the display.
void ResetMachine(const MachineConfig& config) {
  BeginMachineReset(config);
  ResetMemory(config.adapter);
  ResetTimerAndInterruptController();
  ResetKeyboard();
  ResetRuntime();
  ResetHeap(config.memoryKb);
  ResetFiles();
  ResetVideo(config.adapter);
  ResetConsole();
  ResetGraph();
  ResetMouse(config.mousePresent);
  ResetSoundBlaster(config.soundCardPresent, config.soundBlasterBase);
  FinishMachineReset();
}

}  // namespace platform
