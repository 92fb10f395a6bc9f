#pragma once
// The emulated PC as a whole: its configuration, the machine clock and the cooperative
// delivery of timer interrupts.
//
// Machine time counts PIT input ticks (1,193,182 per second). Every platform operation starts
// with PlatformCall(), which charges a small fixed cost, runs each timer interrupt that has
// come due (each at its own machine time) and polls the host link when it asked to be polled.
// In the virtual clock mode that is all; in the real mode the machine additionally keeps pace
// with the host's monotonic clock: it sleeps when it runs ahead and catches up when behind.

#include <cstdint>

namespace platform {

using Ticks = std::uint64_t;

inline constexpr std::uint32_t kPitHz = 1'193'182;

constexpr Ticks MsToTicks(std::uint64_t ms) { return ms * kPitHz / 1000; }
constexpr Ticks UsToTicks(std::uint64_t us) { return us * kPitHz / 1'000'000; }

enum class ClockMode { Virtual, Real };
enum class Adapter { Vga, Ega, Hercules, None };
// Period: the slow parts of the PC the program was written for take their time (pc/pace.h);
// fast: only the fixed cost of every platform call.
enum class Pace { Period, Fast };

struct MachineConfig {
  Adapter adapter = Adapter::Vga;
  bool mousePresent = true;
  bool soundCardPresent = true;
  std::uint16_t soundBlasterBase = 0x220;
  std::uint32_t memoryKb = 400;
  ClockMode clock = ClockMode::Virtual;
  Pace pace = Pace::Period;
  // PollPortUntil moves on to the poll that sees the change at once; off, every poll is made
  // (the same machine times, screens and sound: tests compare the two).
  bool skipStatusPolls = true;
  // An input loop's idle passes are run for it up to the next host poll (EndIdlePass); off,
  // every pass is made (again the same machine times, screens and sound).
  bool skipIdlePasses = true;
};

// The reset of the whole PC (ResetMachine, runtime/machine_reset.h) brackets the resets of the
// devices with these: the first takes the configuration, puts the clock at 0, removes the host
// link and releases every port; the second sets the clock's next event from the reset devices.
void BeginMachineReset(const MachineConfig& config);
void FinishMachineReset();
const MachineConfig& Config();

// Fixed machine-time cost of one platform operation.
inline constexpr Ticks kCallCostTicks = 1;

// The clock's state: the last machine time before the next event (channel 0's next rise or the
// host's next poll, at most kFarAheadTicks ahead) is due, and the machine time left until then,
// negative once the event is due and ServiceDueEvents must run. The machine time is the one less
// the other, so that the common path of PlatformCall is one subtraction in memory and a branch on
// its sign. Open so that Now and PlatformCall are inline; only the machine moves it.
inline constexpr Ticks kFarAheadTicks = Ticks{1} << 62;
struct MachineClock {
  Ticks quietUntil = kFarAheadTicks - 1;
  std::int64_t quietTicksLeft = std::int64_t(kFarAheadTicks - 1);
};
extern MachineClock machineClock;

// Runs what is due at the current machine time: the host poll, an interrupt that may be
// delivered, each timer rise that has come. Devices call it when they change the timer or
// unblock an interrupt, so that a latched request is delivered at once.
void ServiceDueEvents();

// Current machine time.
inline Ticks Now() { return machineClock.quietUntil - Ticks(machineClock.quietTicksLeft); }

// The machine time of the next event; kNever while none is due.
inline Ticks NextEventTime() {
  const Ticks eventTime = machineClock.quietUntil + 1;
  return eventTime - Now() >= kFarAheadTicks ? ~Ticks{0} : eventTime;
}

// Lets `duration` of machine time pass at once, without running what falls due in it: for the
// caller that knows nothing is due before its end.
inline void SkipTicks(Ticks duration) { machineClock.quietTicksLeft -= std::int64_t(duration); }

// Called first by every platform operation; the common case is one subtraction and one branch.
inline void PlatformCall() {
  const std::int64_t left = machineClock.quietTicksLeft - std::int64_t(kCallCostTicks);
  machineClock.quietTicksLeft = left;
  if (left < 0) [[unlikely]]
    ServiceDueEvents();
}

// Lets `duration` of machine time pass (Delay, fixed waits): interrupts run at their times, the
// host is polled, and in the real mode the host thread sleeps.
void WaitTicks(Ticks duration);

// Blocks until `ready()` holds (a key arrives, ...), letting machine time pass in idle polls in
// between. `ready` is tested after every host poll and interrupt. The host is never polled
// inside a timer interrupt handler, so a handler must not wait for input.
void WaitUntil(bool (*ready)());

// An idle poll that found nothing to do (KeyPressed answering false, or a key wait): tells the
// host (HostLink::InputIdle), then lets up to a millisecond of machine time pass, so that a
// program looping on input costs little host CPU.
void IdlePoll();

// Marks the end of one pass of an input loop that read the input (keys, mouse, Ctrl-Break),
// found nothing to act on and changed nothing, so that a pass finding the same input does the
// same; takes no machine time. The input changes only at host polls. So once a pass ended here
// made exactly one idle poll, nothing fell due outside it and no host poll came in it, the
// idle poll of the next pass, whose part before it took as long, does the passes that follow
// itself: their machine time (as measured), each idle poll's time step (the host's idle check,
// whose answer changes only at a poll, is not asked again), every timer interrupt at its time.
// It returns to the loop, in the part after its idle poll, at the first host poll, or where
// something would fall due within a pass's calls: the loop goes on at the same machine time,
// with the same state, as if it had made every pass.
void EndIdlePass();

// Number of timer interrupts delivered since the reset (for tests and benchmarks).
std::uint64_t DeliveredTimerInterrupts();

}  // namespace platform
