// The interrupt controller. Line 0 is requested by the timer's rise and held until the
// processor takes it (one pending request at most); it is then in service until an end of
// interrupt: 20h (non-specific) or 60h (specific, line 0) on port 20h. Writing the mask or ending
// an interrupt can unblock a held request, which is then delivered at once. OCW3 on port 20h
// chooses whether reads of port 20h give the request (0Ah) or the in-service register (0Bh).

#include "platform/interrupt_controller.h"

#include "platform/machine_events.h"
#include "platform/ports.h"

namespace platform {
namespace {

constexpr std::uint16_t kCommandPort = 0x20;
constexpr std::uint16_t kMaskPort = 0x21;
constexpr std::uint8_t kBiosMask = 0xB8;  // timer, keyboard, cascade and diskette lines pass

constexpr std::uint8_t kNonSpecificEoi = 0x20;
constexpr std::uint8_t kSpecificEoiLine0 = 0x60;
constexpr std::uint8_t kReadRequests = 0x0A, kReadInService = 0x0B;

struct PicState {
  std::uint8_t mask = kBiosMask;
  bool irq0Requested = false;
  bool irq0InService = false;
  bool readInService = false;
};
PicState pic;

void WriteCommand(std::uint8_t value) {
  if (value == kNonSpecificEoi || value == kSpecificEoiLine0) {
    pic.irq0InService = false;
    ServiceDueEvents();
  } else if (value == kReadRequests || value == kReadInService) {
    pic.readInService = value == kReadInService;
  }
}

std::uint8_t ReadPort(std::uint16_t port) {
  if (port == kMaskPort) return pic.mask;
  return pic.readInService ? pic.irq0InService : pic.irq0Requested;
}

void WritePort(std::uint16_t port, std::uint8_t value) {
  if (port == kMaskPort) {
    pic.mask = value;
    ServiceDueEvents();
  } else {
    WriteCommand(value);
  }
}

}  // namespace

void ResetInterruptController() {
  pic = PicState{};
  ClaimPorts(kCommandPort, kMaskPort, {ReadPort, WritePort});
}

std::uint8_t PicMask() { return pic.mask; }
bool PicIrq0Requested() { return pic.irq0Requested; }
bool PicIrq0InService() { return pic.irq0InService; }

void PicRaiseIrq0() { pic.irq0Requested = true; }

bool PicIrq0Ready() { return pic.irq0Requested && (pic.mask & 1) == 0 && !pic.irq0InService; }

void PicAcceptIrq0() {
  pic.irq0Requested = false;
  pic.irq0InService = true;
}

}  // namespace platform
