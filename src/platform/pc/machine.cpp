// The machine clock and the cooperative delivery of timer interrupts.
//
// Machine time advances by kCallCostTicks at every platform call and by the length of every
// wait. The next event (channel 0's next rise, or the host's next poll) is kept with the time
// left until it (MachineClock), so the common path of the inline PlatformCall is one subtraction
// and a test of its sign. When time reaches it,
// ServiceDueEvents runs, in order: the host poll when due, a requested interrupt that may be
// delivered (handlers run with interrupts disabled and cannot be entered again), and each rise
// that has come (latched in the interrupt controller). Polls never happen inside an interrupt
// handler, so a stop from the host (window closed, time limit) always unwinds from the
// foreground; as they come before deliveries, even a handler that takes longer than the timer's
// period, and so starves the foreground, cannot keep the host from stopping the program.
//
// In the real clock mode every poll first brings the machine in step with the host's clock:
// the host thread sleeps while the machine is ahead, and a machine that fell far behind (the
// host was suspended, a debugger stopped it) jumps forward without replaying the interrupts it
// missed. Polls come at least every kRealPollTicks of machine time there; the host asks for
// more frequent ones when it needs them (input, sound).
//
// An input loop that marks its idle passes (EndIdlePass) has them run by the idle poll up to the
// next host poll: the pass's measured machine time and the idle time step, repeated, with each
// timer interrupt at its time. Only a pass known to be clean is repeated so: one idle poll in
// it, no event outside that, no host poll in it, and the same time before its idle poll.

#include "platform/pc/machine.h"

#include <algorithm>

#include "platform/pc/host_link.h"
#include "platform/pc/interrupt_controller.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/machine_events.h"
#include "platform/pc/pace.h"
#include "platform/pc/ports.h"
#include "platform/pc/timer.h"

namespace platform {
namespace {

constexpr std::uint8_t kTimerVector = 8;
constexpr Ticks kIdleTicks = MsToTicks(1);
constexpr Ticks kRealPollTicks = MsToTicks(50);
constexpr Ticks kFarBehindTicks = MsToTicks(100);

// An input loop's passes as EndIdlePass and IdlePoll see them. A pass runs from one
// EndIdlePass to the next; `clean` while nothing fell due outside its one idle poll and no
// host poll came in that.
struct IdlePasses {
  bool started = false;  // a pass began at an EndIdlePass
  Ticks passStart = 0;
  std::uint64_t eventsAtStart = 0;
  int idlePolls = 0;
  Ticks beforeIdle = 0;  // from the pass's start to its idle poll
  Ticks idleReturn = 0;
  std::uint64_t eventsAtReturn = 0;
  bool clean = false;
  // The pass before, when it was clean: its machine time before and after its idle poll.
  bool lastClean = false;
  Ticks lastBefore = 0, lastAfter = 0;
};

struct MachineState {
  MachineConfig config;
  Ticks nextPoll = 0;
  bool polling = false;
  std::uint64_t deliveredTimerInterrupts = 0;
  std::uint64_t events = 0;  // host polls, timer rises and deliveries
  std::uint64_t hostPolls = 0;
  IdlePasses idle;
};
MachineState machine;

bool PollAllowed() {
  return hostLink != nullptr && !machine.polling && processor.handlerDepth == 0;
}

// The machine time of the next event.
Ticks EventTime() { return machineClock.quietUntil + 1; }

// Moves the machine time to `now`; the next event keeps its time.
void SetNow(Ticks now) {
  machineClock.quietTicksLeft = std::int64_t(machineClock.quietUntil - now);
}

void SetEventTime(Ticks eventTime) {
  const Ticks now = Now();
  machineClock.quietUntil = std::min(eventTime, now + kFarAheadTicks) - 1;
  machineClock.quietTicksLeft = std::int64_t(machineClock.quietUntil - now);
}

void Reschedule() {
  Ticks next = TimerNextRise();
  if (machine.nextPoll < next && PollAllowed()) next = machine.nextPoll;
  SetEventTime(next);
}

void KeepPaceWithHost() {
  const Ticks hostNow = hostLink->HostNow();
  if (Now() > hostNow) {
    hostLink->SleepUntil(Now());
  } else if (hostNow - Now() > kFarBehindTicks) {
    SetNow(hostNow);
    TimerSkipRisesBefore(hostNow);
  }
}

void PollHost() {
  struct PollScope {
    PollScope() { machine.polling = true; }
    ~PollScope() { machine.polling = false; }
  } scope;
  const bool real = machine.config.clock == ClockMode::Real;
  if (real) KeepPaceWithHost();
  ++machine.hostPolls;
  Ticks wanted = std::max(hostLink->Poll(Now()), Now() + 1);
  if (real) wanted = std::min(wanted, Now() + kRealPollTicks);
  machine.nextPoll = wanted;
}

// The processor takes line 0's request. The next event is set before the handler runs, so that
// the handler's platform calls find nothing due.
void DeliverIrq0() {
  PicAcceptIrq0();
  ++machine.deliveredTimerInterrupts;
  Reschedule();
  RunHardwareInterrupt(kTimerVector);
}

// The idle poll's time step: up to a millisecond of machine time, to the next event at most.
void IdleTimeStep() {
  SetNow(std::max(Now(), std::min(Now() + kIdleTicks, EventTime())));
  if (machineClock.quietTicksLeft < 0) ServiceDueEvents();
}

// The idle poll's own work: the host's idle check, then the time step.
void IdleStep() {
  if (PollAllowed() && hostLink->InputIdle(Now())) {
    machine.nextPoll = Now();
    ServiceDueEvents();
  }
  IdleTimeStep();
}

// IdleTimeStep when all that it does is take the timer's next rise and deliver it, which is the
// common case of an idle loop under a fast timer: the same steps without the general loop's
// tests. Returns false, having done nothing, for any other case.
bool TakeRiseAlone() {
  const Ticks rise = TimerNextRise();
  if (rise != EventTime() || rise > Now() + kIdleTicks || machine.nextPoll <= rise ||
      !processor.interruptsEnabled || picLine0.requested || picLine0.inService ||
      (picLine0.mask & 1) != 0)
    return false;
  SetNow(rise);
  PicRaiseIrq0();
  TimerTakeRise();
  DeliverIrq0();
  ++machine.events;
  // What ServiceDueEvents' next pass tests.
  if ((machine.nextPoll <= Now() && PollAllowed()) ||
      (processor.interruptsEnabled && PicIrq0Ready()) || TimerNextRise() <= Now()) {
    ServiceDueEvents();
  } else {
    Reschedule();
  }
  return true;
}

// The passes of an idle input loop after the current one, each `passTicks` of platform calls
// (the part after an idle poll and the part before the next) and an idle poll, up to the first
// host poll, or a pass within whose calls something would fall due. The current pass's idle
// poll asked the host's idle check since the last poll, so the answer stays no until the next.
void RunIdlePasses(Ticks passTicks) {
  const std::uint64_t polls = machine.hostPolls;
  while (machine.hostPolls == polls && machineClock.quietTicksLeft >= std::int64_t(passTicks)) {
    SkipTicks(passTicks);
    if (!TakeRiseAlone()) IdleTimeStep();
  }
}

}  // namespace

MachineClock machineClock;
HostLink* hostLink = nullptr;
HostLink* converterLink = nullptr;

void ServiceDueEvents() {
  for (;;) {
    if (machine.nextPoll <= Now() && PollAllowed()) {
      PollHost();
    } else if (processor.interruptsEnabled && PicIrq0Ready()) {
      DeliverIrq0();
    } else if (TimerNextRise() <= Now()) {
      PicRaiseIrq0();
      TimerTakeRise();
      // What the next pass would do first, as no time passed: deliver the new request.
      if (processor.interruptsEnabled && PicIrq0Ready()) DeliverIrq0();
    } else {
      break;
    }
    ++machine.events;
  }
  Reschedule();
}

void BeginMachineReset(const MachineConfig& config) {
  machine = MachineState{};
  machine.config = config;
  hostLink = converterLink = nullptr;
  machineClock = MachineClock{};  // nothing is delivered while the devices reset
  ResetPace(Pace::Fast);          // and the power-on state takes no machine time
  ReleaseAllPorts();
}

void FinishMachineReset() {
  ResetPace(machine.config.pace);
  Reschedule();
}

const MachineConfig& Config() { return machine.config; }

void WaitTicks(Ticks duration) {
  const Ticks target = Now() + duration;
  while (EventTime() <= target) {
    SetNow(std::max(Now(), EventTime()));
    ServiceDueEvents();
  }
  SetNow(std::max(Now(), target));
}

void WaitUntil(bool (*ready)()) {
  while (!ready()) IdlePoll();
}

void IdlePoll() {
  IdlePasses& idle = machine.idle;
  const bool first = idle.idlePolls++ == 0;
  const bool cleanBefore = idle.started && first && machine.events == idle.eventsAtStart;
  idle.beforeIdle = Now() - idle.passStart;
  const std::uint64_t polls = machine.hostPolls;
  IdleStep();
  if (cleanBefore && machine.hostPolls == polls && idle.lastClean &&
      idle.beforeIdle == idle.lastBefore && machine.config.skipIdlePasses && PollAllowed()) {
    RunIdlePasses(idle.lastAfter + idle.lastBefore);
  }
  idle.clean = cleanBefore && machine.hostPolls == polls;
  idle.idleReturn = Now();
  idle.eventsAtReturn = machine.events;
}

void EndIdlePass() {
  IdlePasses& idle = machine.idle;
  idle.lastClean = idle.clean && idle.idlePolls == 1 && machine.events == idle.eventsAtReturn;
  idle.lastBefore = idle.beforeIdle;
  idle.lastAfter = Now() - idle.idleReturn;
  idle.started = true;
  idle.passStart = Now();
  idle.eventsAtStart = machine.events;
  idle.idlePolls = 0;
  idle.clean = false;
}

std::uint64_t DeliveredTimerInterrupts() { return machine.deliveredTimerInterrupts; }

// Out of line, so that the card's call is not compiled as a guess at this empty one.
void HostLink::ConverterByte(Ticks, std::uint8_t) {}

void SetHostLink(HostLink* host) {
  hostLink = host;
  converterLink = host != nullptr && host->TakesConverterBytes() ? host : nullptr;
  machine.nextPoll = Now();
  Reschedule();
}

HostLink* CurrentHostLink() { return hostLink; }

void SendProgramOutput(std::string_view utf8) {
  if (hostLink != nullptr) hostLink->ProgramOutput(utf8);
}

void SendDiagnostic(std::string_view line) {
  if (hostLink != nullptr) hostLink->Diagnostic(line);
}

}  // namespace platform
