// The program stop, Random and Round.
//
// A stop runs the stop hooks, hands the console transcript to the host link, for a run-time
// error also its line, and throws ProgramStop. A hook that stops the program itself starts a nested
// stop; that one goes on with the hooks not yet run (each hook runs once) and throws in its turn.

#include "platform/runtime/runtime.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/pc/host_link.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/machine_reset.h"

namespace platform {
namespace {

struct RuntimeState {
  std::vector<void (*)()> stopHooks;
  std::size_t nextHook = 0;  // of the stop in progress
  bool stopping = false;
  std::uint32_t randSeed = 0;
};
RuntimeState state;

constexpr std::uint32_t kRandomMultiplier = 1664525u, kRandomIncrement = 1013904223u;

// Runs the hooks not yet run in this stop.
void RunStopHooks() {
  bool outermost = !state.stopping;
  if (outermost) {
    state.stopping = true;
    state.nextHook = 0;
  }
  struct EndOfStop {
    bool active;
    ~EndOfStop() {
      if (active) state.stopping = false;
    }
  } endOfStop{outermost};
  while (state.nextHook < state.stopHooks.size()) state.stopHooks[state.nextHook++]();
}

enum class StopKind { Halt, RunError };

[[noreturn]] void Stop(int exitCode, StopKind kind) {
  RunStopHooks();
  SendConsoleTranscript();
  if (kind == StopKind::RunError)
    SendProgramOutput("Runtime error " + std::to_string(exitCode) + "\n");
  throw ProgramStop{exitCode};
}

}  // namespace

void ResetRuntime() { state = RuntimeState{}; }

void Halt(int exitCode) { Stop(exitCode, StopKind::Halt); }

void RunError(int errorNumber) { Stop(errorNumber, StopKind::RunError); }

void AddStopHook(void (*hook)()) {
  if (std::find(state.stopHooks.begin(), state.stopHooks.end(), hook) == state.stopHooks.end())
    state.stopHooks.push_back(hook);
}

// A 32-bit linear congruential generator (multiplier 1664525, increment 1013904223, seed 0 after
// every reset); the high bits of the new seed scale the result into 0 … n − 1.
std::uint16_t Random(std::uint16_t n) {
  state.randSeed = state.randSeed * kRandomMultiplier + kRandomIncrement;
  return std::uint16_t((std::uint64_t(state.randSeed) * n) >> 32);
}

void SkipRandom(std::uint64_t draws) {
  // seed -> multiplier * seed + increment, applied 2^k times, for each bit k of `draws`.
  std::uint32_t multiplier = kRandomMultiplier, increment = kRandomIncrement;
  for (; draws != 0; draws >>= 1) {
    if (draws & 1) state.randSeed = state.randSeed * multiplier + increment;
    increment = increment * (multiplier + 1);
    multiplier *= multiplier;
  }
}

std::int32_t Round(double value) {
  if (std::isnan(value)) return 0;
  double rounded = std::round(value);  // halves away from zero
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  return std::int32_t(std::clamp(rounded, kLow, kHigh));
}

}  // namespace platform
