#pragma once
// What every harness does around the program code it fuzzes: a freshly reset emulated PC on the
// virtual clock at the fast pace with the input as a file of an in-memory disk, a host link that
// treats a run of more than kMachineTimeLimit of machine time as a hang, and the heap checks
// after the run. A harness judges the program's logic, not its speed: at the period pace a
// legitimate input can take a minute of machine time (an article of lone LFs scrolls the text
// screen hundreds of times, each charged its video memory), which the limit would call a hang.
//
//   fuzz::StartMachine(config, {{"PIC.PCX", fuzz::Bytes(data, data + size)}});
//   const platform::HeapStats before = platform::GetHeapStats();
//   if (fuzz::RunProgram([] { pictures::ShowPcx("PIC.PCX"); })) fuzz::ExpectHeapAsBefore(before);
//   fuzz::ExpectNoHeapFaults();
//
// A fault found by a check ends the process with __builtin_trap(), which libFuzzer reports as a
// crash and saves the input for.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/pc/machine.h"
#include "platform/runtime/heap.h"

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

// A run that is still going after this much machine time is taken for a hang.
inline constexpr platform::Ticks kMachineTimeLimit = 20 * platform::Ticks(platform::kPitHz);

// Mounts `files` as the disk, resets the machine for `config` (always on the virtual clock at the
// fast pace) and installs the hang detector.
void StartMachine(platform::MachineConfig config, std::map<std::string, Bytes> files);

// Runs `program`. Returns true when it returned, false when it ended through the program stop
// (a message and exit code, a run-time error), which is a normal outcome for damaged input.
bool RunProgram(const std::function<void()>& program);

// Traps when a block was released with a wrong size or a pointer that was no block in use.
void ExpectNoHeapFaults();
// Traps unless the heap holds exactly the blocks and bytes it held at `before`.
void ExpectHeapAsBefore(const platform::HeapStats& before);
// Traps unless `condition` holds.
void Expect(bool condition);

// The input split into its first byte (a choice of the harness) and the rest (the file).
struct SplitInput {
  std::uint8_t choice = 0;
  Bytes file;
};
SplitInput SplitFirstByte(const std::uint8_t* data, std::size_t size);

}  // namespace fuzz
