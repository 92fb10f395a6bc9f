#include "platform/video/video.h"

#include "platform/pc/mouse.h"
#include "platform/video/hercules.h"
#include "platform/video/vga_attribute.h"
#include "platform/video/vga_crtc.h"
#include "platform/video/vga_dac.h"
#include "platform/video/vga_graphics.h"
#include "platform/video/vga_memory.h"
#include "platform/video/vga_sequencer.h"
#include "platform/video/video_bios.h"
#include "platform/video/video_modes.h"

namespace platform {
namespace {

struct VideoState {
  Adapter adapter = Adapter::None;
};
VideoState video;

// The mouse driver's coordinate space on the current display.
MouseSpace MouseSpaceOfDisplay() {
  switch (CurrentDisplay()) {
    case DisplayKind::Text80x25:
      return {.width = 640,
              .height = 200,
              .frameCellWidth = 9,
              .frameCellHeight = 16,
              .unitsPerCellX = 8,
              .unitsPerCellY = 8};
    case DisplayKind::Planar640x480:
    case DisplayKind::Mono640x480:
      return {.width = 640, .height = 480};
    case DisplayKind::Planar640x350:
      return {.width = 640, .height = 350};
    case DisplayKind::Planar320x200:
    case DisplayKind::Linear320x200:
      return {.width = 640, .height = 200, .frameDivisorX = 2};
    case DisplayKind::Hercules720x348:
      return {.width = 720, .height = 348};
    case DisplayKind::Blank:
      break;
  }
  return {.width = 640, .height = 200};
}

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
  SetMouseSpaceSource(MouseSpaceOfDisplay);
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
