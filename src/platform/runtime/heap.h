#pragma once
// The run-time heap on a conventional-memory budget (--memory, 400 KB by default). Blocks are
// real allocations (visible to AddressSanitizer), zero-filled, at most 65,520 bytes, each
// accounted in 8-byte units. A request that cannot be met ends in run-time error 203.

#include <cstddef>
#include <cstdint>

namespace platform {

inline constexpr std::uint32_t kMaxBlockBytes = 65'520;
inline constexpr std::uint32_t kHeapUnitBytes = 8;

// What a block of `sizeBytes` takes of the budget: whole 8-byte units.
constexpr std::uint32_t ChargedBytes(std::uint32_t sizeBytes) {
  return (sizeBytes + kHeapUnitBytes - 1) / kHeapUnitBytes * kHeapUnitBytes;
}

// A record the program keeps on the heap is charged at its size on the real-mode PC, whatever
// this host makes of it: fields packed in order without padding, a byte 1, a short string of
// capacity n 1 + n bytes, a link a 4-byte far pointer; the heap then rounds it to 8 bytes like
// any block. Each record has one such constant, given to both GetMem and FreeMem.
inline constexpr std::uint32_t kFarPointerBytes = 4;
constexpr std::uint32_t ShortStringBytes(std::uint32_t capacity) { return 1 + capacity; }

// `hostBytes`: the host storage the block needs when that exceeds `sizeBytes` (a record laid out
// by this host's compiler, charged at its real-mode size); only `sizeBytes` is charged.
void* GetMem(std::uint32_t sizeBytes, std::size_t hostBytes = 0);
// Must be given the size the block was obtained with; a wrong size is counted (and reported
// on standard error) as a fault, and the block is freed all the same. A pointer that is not a
// block in use (freed already, released, never obtained) is counted and reported too, and
// otherwise ignored.
void FreeMem(void* block, std::uint32_t sizeBytes);
// Size of the largest free memory block, as the run-time reports it: the heap is not
// fragmented, so this is all free memory. It may exceed 65,520, the most one GetMem can have.
std::uint32_t MaxAvail();
// All free memory (the same as MaxAvail, since the heap is not fragmented).
std::uint32_t MemAvail();

using HeapMark = std::uint64_t;
HeapMark Mark();
// Frees at once every block obtained after the mark (pointers to them become unknown).
void Release(HeapMark mark);

struct HeapStats {
  std::uint32_t bytesInUse;  // in whole 8-byte units, as the budget counts them
  std::uint32_t blocksInUse;
  std::uint32_t wrongSizeFrees;
  std::uint32_t unknownFrees;
};
HeapStats GetHeapStats();

}  // namespace platform
