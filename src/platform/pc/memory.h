#pragma once
// The real-mode address space by segment and offset. The linear address is segment × 16 +
// offset; offsets wrap within their segment as on the processor. Devices claim linear ranges:
// the VGA A0000h–AFFFFh, Hercules B0000h–B7FFFh, text memory B8000h–BFFFFh. The interrupt vector
// table and the BIOS data area (0000h–04FFh) are plain memory; other unclaimed addresses read
// FFh and ignore writes. Program buffers are ordinary C++ memory from the heap, not part of this
// space.

#include <cstddef>
#include <cstdint>

namespace platform {

std::uint8_t MemRead(std::uint16_t segment, std::uint16_t offset);
void MemWrite(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);
std::uint16_t MemReadWord(std::uint16_t segment, std::uint16_t offset);
void MemWriteWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);

// Block forms (the run-time's Move and FillChar on this memory), byte by byte in ascending
// order through the owning device, with one platform-call cost for the whole block and, in the
// adapters' memory, the pace's cost of every byte (platform/pace.h).
void MoveToMem(std::uint16_t segment, std::uint16_t offset, const void* source, std::size_t count);
void MoveFromMem(std::uint16_t segment, std::uint16_t offset, void* target, std::size_t count);
void FillMem(std::uint16_t segment, std::uint16_t offset, std::size_t count, std::uint8_t value);
// The same as a MemWrite call for each byte in ascending order: each costs its platform call,
// and what falls due runs between the same two bytes as it would; only the host's work is that
// of a block.
void MemWriteSeries(std::uint16_t segment, std::uint16_t offset, const std::uint8_t* bytes,
                    std::size_t count);

// One pixel of a screen of one bit a pixel: the bits of `mask` in the byte at `offset` set (or
// cleared).
struct BitPlot {
  std::uint16_t offset = 0;
  std::uint8_t mask = 0;
  bool set = false;
};
// The same as, for each plot in order, a MemRead of its byte and a MemWrite of the byte with the
// bits set or cleared: two platform calls each, what falls due running between the same two
// calls as it would; only the host's work is that of a block.
void MemPlotBits(std::uint16_t segment, const BitPlot* plots, std::size_t count);

struct MemoryDevice {
  std::uint8_t (*read)(std::uint32_t linear) = nullptr;
  void (*write)(std::uint32_t linear, std::uint8_t value) = nullptr;
  // Optional fast paths for block moves and fills within the claimed range, with the effect of
  // the same bytes written one by one in ascending order; null falls back to bytes.
  void (*writeBlock)(std::uint32_t linear, const std::uint8_t* source, std::size_t count) = nullptr;
  void (*fillBlock)(std::uint32_t linear, std::size_t count, std::uint8_t value) = nullptr;
};

void ClaimMemory(std::uint32_t firstLinear, std::uint32_t lastLinear, MemoryDevice device);

// BIOS data area addresses (segment 0040h).
inline constexpr std::uint16_t kBiosDataSegment = 0x0040;
inline constexpr std::uint16_t kBiosVideoMode = 0x0049;    // byte: current BIOS video mode
inline constexpr std::uint16_t kBiosCrtBasePort = 0x0063;  // word: 3D4h colour, 3B4h mono
inline constexpr std::uint16_t kBiosModeControl = 0x0065;  // byte: copy of the mode control port
inline constexpr std::uint16_t kBiosTickCount = 0x006C;    // dword: clock ticks since midnight

}  // namespace platform
