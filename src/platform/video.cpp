#include "platform/video.h"

#include "platform/devices.h"
#include "platform/hercules.h"
#include "platform/vga_attribute.h"
#include "platform/vga_crtc.h"
#include "platform/vga_dac.h"
#include "platform/vga_graphics.h"
#include "platform/vga_memory.h"
#include "platform/vga_sequencer.h"
#include "platform/video_bios.h"
#include "platform/video_modes.h"

namespace platform {
namespace {

struct VideoState {
  Adapter adapter = Adapter::None;
};
VideoState video;

}  // namespace

Adapter InstalledAdapter() { return video.adapter; }

void ResetVideo(Adapter adapter) {
  video.adapter = adapter;
  switch (adapter) {
    case Adapter::Vga:
    case Adapter::Ega:
      ClaimSequencerPorts();
      ClaimGraphicsPorts();
      ClaimAttributePorts(adapter == Adapter::Vga);
      if (adapter == Adapter::Vga) ClaimDacPorts();
      ClaimCrtcPorts();
      ClaimVgaMemory();
      break;
    case Adapter::Hercules:
      ClaimHercules();
      break;
    case Adapter::None:
      break;
  }
  InstallVideoBios(adapter);
}

DisplayKind CurrentDisplay() {
  if (video.adapter == Adapter::Hercules) {
    return HerculesGraphics() ? DisplayKind::Hercules720x348 : DisplayKind::Text80x25;
  }
  const VideoModeInfo* mode = CurrentVideoMode();
  return mode == nullptr ? DisplayKind::Blank : mode->kind;
}

DisplayGeometry CurrentGeometry() {
  switch (CurrentDisplay()) {
    case DisplayKind::Blank:
      return {640, 480, 0, 0};
    case DisplayKind::Hercules720x348:
      return {720, 348, 0, 0};
    default:
      break;
  }
  const VideoModeInfo& mode = *CurrentVideoMode();
  if (mode.surface != Surface::Text) return {mode.width, mode.height, 0, 0};
  return {mode.width, mode.height, mode.width / mode.columns, mode.charHeight};
}

}  // namespace platform
