#pragma once
// The run-time library's program stop, Random and Round.
//
// Every stop of the program goes through Halt or RunError: the stop hooks run first (the music
// registers StopMusic as the first), then the console transcript is printed, then a run-time
// error writes the line "Runtime error N" to standard output, then ProgramStop unwinds to
// main(), which returns the exit code. A hook that itself stops the program ends the stop with
// its own exit code, after the hooks not yet run have run.

#include <cstdint>

namespace platform {

struct ProgramStop {
  int exitCode;
};

[[noreturn]] void Halt(int exitCode);
[[noreturn]] void RunError(int errorNumber);

// Hooks run in the order they were added, each once per stop (adding one twice keeps it
// once). Cleared by ResetMachine.
void AddStopHook(void (*hook)());

// Random(n): 0 … n − 1 (0 when n is 0), from a 32-bit linear congruential generator; never
// seeded, the same sequence after every reset.
std::uint16_t Random(std::uint16_t n);
// Moves the generator on as `draws` calls of Random would, in steps of its square powers.
void SkipRandom(std::uint64_t draws);

// Nearest integer, halves away from zero; beyond the 32-bit range the nearest end, NaN 0.
std::int32_t Round(double value);

// Run-time error numbers used by the platform.
inline constexpr int kErrorFileNotFound = 2;
inline constexpr int kErrorPathNotFound = 3;
inline constexpr int kErrorAccessDenied = 5;
inline constexpr int kErrorInvalidHandle = 6;
inline constexpr int kErrorDiskRead = 100;
inline constexpr int kErrorFileNotOpen = 103;
inline constexpr int kErrorHeapOverflow = 203;

}  // namespace platform
