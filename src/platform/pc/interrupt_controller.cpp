// The interrupt controller. Line 0 is requested by the timer's rise and held until the
// processor takes it (one pending request at most); it is then in service until an end of
// interrupt: 20h (non-specific) or 60h (specific, line 0) on port 20h. Writing the mask or ending
// an interrupt can unblock a held request, which is then delivered at once (or, with interrupts
// disabled, as soon as they are enabled again). OCW3 on port 20h chooses whether reads of port
// 20h give the request (0Ah) or the in-service register (0Bh).

#include "platform/pc/interrupt_controller.h"

#include "platform/pc/machine_events.h"
#include "platform/pc/ports.h"

namespace platform {
namespace {

constexpr std::uint16_t kCommandPort = 0x20;
constexpr std::uint16_t kMaskPort = 0x21;

constexpr std::uint8_t kNonSpecificEoi = 0x20;
constexpr std::uint8_t kSpecificEoiLine0 = 0x60;
constexpr std::uint8_t kReadRequests = 0x0A, kReadInService = 0x0B;

struct PicState {
  bool readInService = false;
};
PicState pic;

// An end of interrupt with interrupts disabled (inside a handler) unblocks nothing that could
// be delivered before the flag is set again, and setting it services what is due.
void WriteCommand(std::uint8_t value) {
  if (value == kNonSpecificEoi || value == kSpecificEoiLine0) {
    picLine0.inService = false;
    if (processor.interruptsEnabled) ServiceDueEvents();
  } else if (value == kReadRequests || value == kReadInService) {
    pic.readInService = value == kReadInService;
  }
}

std::uint8_t ReadCommand(std::uint16_t) {
  return pic.readInService ? picLine0.inService : picLine0.requested;
}

std::uint8_t ReadMask(std::uint16_t) { return picLine0.mask; }

void WriteCommandPort(std::uint16_t, std::uint8_t value) { WriteCommand(value); }

void WriteMask(std::uint16_t, std::uint8_t value) {
  picLine0.mask = value;
  ServiceDueEvents();
}

}  // namespace

PicLine0 picLine0;

void ResetInterruptController() {
  pic = PicState{};
  picLine0 = PicLine0{};
  ClaimPorts(kCommandPort, kCommandPort, {ReadCommand, WriteCommandPort});
  ClaimPorts(kMaskPort, kMaskPort, {ReadMask, WriteMask});
}

std::uint8_t PicMask() { return picLine0.mask; }
bool PicIrq0Requested() { return picLine0.requested; }
bool PicIrq0InService() { return picLine0.inService; }

}  // namespace platform
