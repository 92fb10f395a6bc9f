// The real-mode address space. A segment:offset pair becomes a 20-bit linear address (the
// address line 20 is off, so FFFF:0010h and above wrap to 0); a block's offsets wrap within its
// segment. The interrupt vector table and the BIOS data area are a plain array; everything else
// goes to the device that claimed the range (found through a table of 4 KB pages), or reads FFh.

#include "platform/pc/memory.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/pc/devices.h"
#include "platform/pc/machine.h"
#include "platform/pc/pace.h"

namespace platform {
namespace {

constexpr std::uint32_t kPlainBytes = 0x500;  // vector table and BIOS data area
constexpr std::uint32_t kAddressMask = 0xFFFFF;
constexpr std::uint32_t kVideoFirst = 0xA0000, kVideoLast = 0xBFFFF;

struct MemoryRange {
  std::uint32_t first, last;
  MemoryDevice device;
};

// The owner of each 4 KB page, so that finding a device is one lookup: kNoDevice, kSearchPage
// where a claim covers only part of the page, else 1 + the index of the range; and each page's
// byte access functions, so that a byte access is one indirect call.
constexpr std::uint32_t kPageShift = 12;
constexpr std::uint8_t kNoDevice = 0, kSearchPage = 0xFF;
constexpr std::uint32_t kPages = (kAddressMask + 1) >> kPageShift;

using ReadFunction = std::uint8_t (*)(std::uint32_t linear);
using WriteFunction = void (*)(std::uint32_t linear, std::uint8_t value);

std::uint8_t ReadUnclaimed(std::uint32_t) { return 0xFF; }
void WriteUnclaimed(std::uint32_t, std::uint8_t) {}
std::uint8_t ReadSearched(std::uint32_t linear);
void WriteSearched(std::uint32_t linear, std::uint8_t value);

template <typename Function>
constexpr std::array<Function, kPages> Filled(Function function) {
  std::array<Function, kPages> functions{};
  functions.fill(function);
  return functions;
}

struct MemoryState {
  std::array<std::uint8_t, kPlainBytes> plain{};
  std::vector<MemoryRange> ranges;  // the latest claim first
  std::array<std::uint8_t, kPages> pageOwner{};
  // Each page's byte access: its owner's functions, the search for a shared page, or FFh.
  std::array<ReadFunction, kPages> pageRead = Filled<ReadFunction>(ReadUnclaimed);
  std::array<WriteFunction, kPages> pageWrite = Filled<WriteFunction>(WriteUnclaimed);
};
MemoryState memory;

std::uint32_t Linear(std::uint16_t segment, std::uint16_t offset) {
  return (std::uint32_t(segment) * 16 + offset) & kAddressMask;
}

const MemoryRange* SearchRange(std::uint32_t linear) {
  for (const MemoryRange& range : memory.ranges) {
    if (linear >= range.first && linear <= range.last) return &range;
  }
  return nullptr;
}

std::uint8_t ReadSearched(std::uint32_t linear) {
  const MemoryRange* range = SearchRange(linear);
  return range != nullptr && range->device.read != nullptr ? range->device.read(linear) : 0xFF;
}

void WriteSearched(std::uint32_t linear, std::uint8_t value) {
  const MemoryRange* range = SearchRange(linear);
  if (range != nullptr && range->device.write != nullptr) range->device.write(linear, value);
}

const MemoryRange* RangeOf(std::uint32_t linear) {
  const std::uint8_t owner = memory.pageOwner[linear >> kPageShift];
  if (owner == kSearchPage) return SearchRange(linear);
  return owner == kNoDevice ? nullptr : &memory.ranges[owner - 1];
}

// A page belongs to the first range (in search order) that touches it, when that range covers
// all of it.
void UpdatePageOwners() {
  for (std::uint32_t page = 0; page < memory.pageOwner.size(); ++page) {
    const std::uint32_t first = page << kPageShift, last = first + (1u << kPageShift) - 1;
    std::uint8_t owner = kNoDevice;
    for (std::size_t i = 0; i < memory.ranges.size(); ++i) {
      const MemoryRange& range = memory.ranges[i];
      if (range.last < first || range.first > last) continue;
      const bool whole = range.first <= first && range.last >= last;
      owner = whole && i + 1 < kSearchPage ? std::uint8_t(i + 1) : kSearchPage;
      break;
    }
    memory.pageOwner[page] = owner;
    memory.pageRead[page] = ReadUnclaimed;
    memory.pageWrite[page] = WriteUnclaimed;
    if (owner == kSearchPage) {
      memory.pageRead[page] = ReadSearched;
      memory.pageWrite[page] = WriteSearched;
    } else if (owner != kNoDevice) {
      const MemoryDevice& device = memory.ranges[owner - 1].device;
      if (device.read != nullptr) memory.pageRead[page] = device.read;
      if (device.write != nullptr) memory.pageWrite[page] = device.write;
    }
  }
}

std::uint8_t ReadLinear(std::uint32_t linear) {
  if (linear < kPlainBytes) return memory.plain[linear];
  return memory.pageRead[linear >> kPageShift](linear);
}

void WriteLinear(std::uint32_t linear, std::uint8_t value) {
  if (linear < kPlainBytes) {
    memory.plain[linear] = value;
    return;
  }
  memory.pageWrite[linear >> kPageShift](linear, value);
}

// The range that holds the whole block without wrapping around the segment, or null.
const MemoryRange* BlockRange(std::uint16_t segment, std::uint16_t offset, std::size_t count) {
  if (count == 0 || std::size_t(offset) + count > 0x10000) return nullptr;
  const std::uint32_t first = Linear(segment, offset);
  const MemoryRange* range = RangeOf(first);
  if (range == nullptr || first + std::uint32_t(count) - 1 > range->last) return nullptr;
  return range;
}

// The bytes written one by one in ascending order, by the device's block writer where one
// device holds the whole block.
void WriteBlock(std::uint16_t segment, std::uint16_t offset, const std::uint8_t* bytes,
                std::size_t count) {
  const MemoryRange* range = BlockRange(segment, offset, count);
  if (range != nullptr && range->device.writeBlock != nullptr) {
    range->device.writeBlock(Linear(segment, offset), bytes, count);
  } else {
    for (std::size_t i = 0; i < count; ++i)
      WriteLinear(Linear(segment, std::uint16_t(offset + i)), bytes[i]);
  }
}

// A block in the adapters' memory (A0000h–BFFFFh) costs its bus cycles.
void ChargeBlock(std::uint16_t segment, std::uint16_t offset, std::size_t count) {
  const std::uint32_t first = Linear(segment, offset);
  if (first >= kVideoFirst && first <= kVideoLast) ChargeVideoBytes(count);
}

}  // namespace

void ResetMemory(Adapter adapter) {
  memory = MemoryState{};
  const bool mono = adapter == Adapter::Hercules;
  memory.plain[kBiosDataSegment * 16 + kBiosVideoMode] = mono ? 7 : 3;
  const std::uint16_t crtBase = mono ? 0x3B4 : 0x3D4;
  memory.plain[kBiosDataSegment * 16 + kBiosCrtBasePort] = std::uint8_t(crtBase & 0xFF);
  memory.plain[kBiosDataSegment * 16 + kBiosCrtBasePort + 1] = std::uint8_t(crtBase >> 8);
}

void ClaimMemory(std::uint32_t firstLinear, std::uint32_t lastLinear, MemoryDevice device) {
  memory.ranges.insert(memory.ranges.begin(), MemoryRange{firstLinear, lastLinear, device});
  UpdatePageOwners();
}

std::uint8_t MemRead(std::uint16_t segment, std::uint16_t offset) {
  PlatformCall();
  return ReadLinear(Linear(segment, offset));
}

void MemWrite(std::uint16_t segment, std::uint16_t offset, std::uint8_t value) {
  PlatformCall();
  WriteLinear(Linear(segment, offset), value);
}

std::uint16_t MemReadWord(std::uint16_t segment, std::uint16_t offset) {
  PlatformCall();
  const std::uint8_t low = ReadLinear(Linear(segment, offset));
  const std::uint8_t high = ReadLinear(Linear(segment, std::uint16_t(offset + 1)));
  return std::uint16_t(low | high << 8);
}

void MemWriteWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value) {
  PlatformCall();
  WriteLinear(Linear(segment, offset), std::uint8_t(value & 0xFF));
  WriteLinear(Linear(segment, std::uint16_t(offset + 1)), std::uint8_t(value >> 8));
}

void MoveToMem(std::uint16_t segment, std::uint16_t offset, const void* source, std::size_t count) {
  PlatformCall();
  WriteBlock(segment, offset, static_cast<const std::uint8_t*>(source), count);
  ChargeBlock(segment, offset, count);
}

void MemWriteSeries(std::uint16_t segment, std::uint16_t offset, const std::uint8_t* bytes,
                    std::size_t count) {
  while (count > 0) {
    // The calls before the next event falls due only count their cost: one block.
    const std::int64_t left = std::max<std::int64_t>(machineClock.quietTicksLeft, 0);
    const std::size_t quiet = std::min<std::size_t>(count, std::size_t(left) / kCallCostTicks);
    SkipTicks(quiet * kCallCostTicks);
    WriteBlock(segment, offset, bytes, quiet);
    offset = std::uint16_t(offset + quiet);
    bytes += quiet;
    count -= quiet;
    if (count == 0) return;
    // The call at which the event is due runs it before its byte is written.
    MemWrite(segment, offset++, *bytes++);
    --count;
  }
}

void MemPlotBits(std::uint16_t segment, const BitPlot* plots, std::size_t count) {
  auto plotted = [](std::uint8_t byte, const BitPlot& plot) {
    return plot.set ? std::uint8_t(byte | plot.mask) : std::uint8_t(byte & ~plot.mask);
  };
  while (count > 0) {
    // The plots whose two calls come before the next event falls due: one block.
    const std::int64_t left = std::max<std::int64_t>(machineClock.quietTicksLeft, 0);
    const std::size_t quiet =
        std::min<std::size_t>(count, std::size_t(left) / (2 * kCallCostTicks));
    SkipTicks(quiet * 2 * kCallCostTicks);
    for (std::size_t i = 0; i < quiet; ++i) {
      const std::uint32_t linear = Linear(segment, plots[i].offset);
      WriteLinear(linear, plotted(ReadLinear(linear), plots[i]));
    }
    plots += quiet;
    count -= quiet;
    if (count == 0) return;
    // The plot at whose read or write the event is due: its two calls themselves.
    MemWrite(segment, plots->offset, plotted(MemRead(segment, plots->offset), *plots));
    ++plots;
    --count;
  }
}

void MoveFromMem(std::uint16_t segment, std::uint16_t offset, void* target, std::size_t count) {
  PlatformCall();
  auto* bytes = static_cast<std::uint8_t*>(target);
  for (std::size_t i = 0; i < count; ++i)
    bytes[i] = ReadLinear(Linear(segment, std::uint16_t(offset + i)));
  ChargeBlock(segment, offset, count);
}

void FillMem(std::uint16_t segment, std::uint16_t offset, std::size_t count, std::uint8_t value) {
  PlatformCall();
  const MemoryRange* range = BlockRange(segment, offset, count);
  if (range != nullptr && range->device.fillBlock != nullptr) {
    range->device.fillBlock(Linear(segment, offset), count, value);
  } else {
    for (std::size_t i = 0; i < count; ++i)
      WriteLinear(Linear(segment, std::uint16_t(offset + i)), value);
  }
  ChargeBlock(segment, offset, count);
}

}  // namespace platform
