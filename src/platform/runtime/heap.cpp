// The heap: each block is its own zero-filled host allocation, recorded with its size and the
// serial number of its GetMem, so that FreeMem can check the size and Release can free what
// came after a mark. The budget counts 8-byte units, as the run-time's heap rounds every block.

#include "platform/runtime/heap.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "platform/pc/host_link.h"
#include "platform/pc/machine.h"
#include "platform/runtime/machine_reset.h"
#include "platform/runtime/runtime.h"

namespace platform {
namespace {

constexpr std::uint32_t kUnitBytes = kHeapUnitBytes;

struct Block {
  std::uint32_t sizeBytes;
  HeapMark serial;
  // Owns the allocation, so that blocks still in use when the process ends are freed with the
  // heap instead of being lost with it.
  std::unique_ptr<std::uint8_t[]> bytes;
};

struct HeapState {
  std::uint64_t budgetUnits = 0;
  std::uint64_t usedUnits = 0;
  std::map<std::uint8_t*, Block> blocks;
  HeapMark nextSerial = 0;
  std::uint32_t wrongSizeFrees = 0;
  std::uint32_t unknownFrees = 0;
};
HeapState state;

std::uint64_t Units(std::uint32_t sizeBytes) { return (sizeBytes + kUnitBytes - 1) / kUnitBytes; }

std::uint32_t FreeBytes() {
  std::uint64_t bytes = (state.budgetUnits - state.usedUnits) * kUnitBytes;
  return std::uint32_t(std::min<std::uint64_t>(bytes, UINT32_MAX));
}

void Discard(std::map<std::uint8_t*, Block>::iterator block) {
  state.usedUnits -= Units(block->second.sizeBytes);
  state.blocks.erase(block);
}

}  // namespace

void ResetHeap(std::uint32_t memoryKb) {
  while (!state.blocks.empty()) Discard(state.blocks.begin());
  state = HeapState{};
  state.budgetUnits = std::uint64_t(memoryKb) * 1024 / kUnitBytes;
}

void* GetMem(std::uint32_t sizeBytes, std::size_t hostBytes) {
  PlatformCall();
  if (sizeBytes == 0 || sizeBytes > kMaxBlockBytes ||
      Units(sizeBytes) > state.budgetUnits - state.usedUnits)
    RunError(kErrorHeapOverflow);
  auto bytes = std::make_unique<std::uint8_t[]>(std::max<std::size_t>(sizeBytes, hostBytes));
  std::uint8_t* block = bytes.get();
  state.blocks.emplace(block, Block{sizeBytes, state.nextSerial++, std::move(bytes)});
  state.usedUnits += Units(sizeBytes);
  return block;
}

void FreeMem(void* block, std::uint32_t sizeBytes) {
  PlatformCall();
  auto found = state.blocks.find(static_cast<std::uint8_t*>(block));
  if (found == state.blocks.end()) {
    ++state.unknownFrees;
    char line[96];
    std::snprintf(line, sizeof line, "heap: FreeMem of %u bytes at %p, which is no block in use",
                  sizeBytes, block);
    SendDiagnostic(line);
    return;
  }
  if (found->second.sizeBytes != sizeBytes) {
    ++state.wrongSizeFrees;
    SendDiagnostic("heap: FreeMem of a " + std::to_string(found->second.sizeBytes) +
                   "-byte block with the size " + std::to_string(sizeBytes));
  }
  Discard(found);
}

std::uint32_t MaxAvail() {
  PlatformCall();
  return FreeBytes();
}

std::uint32_t MemAvail() {
  PlatformCall();
  return FreeBytes();
}

HeapMark Mark() {
  PlatformCall();
  return state.nextSerial;
}

void Release(HeapMark mark) {
  PlatformCall();
  for (auto block = state.blocks.begin(); block != state.blocks.end();) {
    auto next = std::next(block);
    if (block->second.serial >= mark) Discard(block);
    block = next;
  }
}

HeapStats GetHeapStats() {
  return HeapStats{std::uint32_t(state.usedUnits * kUnitBytes), std::uint32_t(state.blocks.size()),
                   state.wrongSizeFrees, state.unknownFrees};
}

}  // namespace platform
