#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "pictures/picture_probe.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/short_string.h"

namespace pictures {

// The viewer reads a file into one heap block with this many spare bytes; a larger file than
// kIlbmLargestFileBytes is read only as far as that.
inline constexpr std::uint32_t kIlbmSpareBytes = 30;
inline constexpr std::uint32_t kIlbmLargestFileBytes = platform::kMaxBlockBytes - kIlbmSpareBytes;

// What ShowIlbm puts on the screen once it has found every id it needs.
enum class IlbmParts { PictureAndPalette, PictureOnly, PaletteOnly };

// Shows a 320×200 8-plane IFF ILBM picture in mode 13h (already set by the caller). No key wait.
void ShowIlbm(const platform::String255& fileName, IlbmParts parts = IlbmParts::PictureAndPalette);

// The offset of the four-letter `id` at the first even offset of `bytes` where it stands, as the
// viewer looks for its ids (the chunk structure is never followed).
std::optional<std::size_t> FindIlbmId(const std::uint8_t* bytes, std::size_t size, const char* id);

// Decodes one ByteRun1 plane row of 40 bytes from `at` into `row` (room for 168 bytes: a run may
// pass byte 39), or only walks it when `row` is null. Bytes past `size` read 0. Returns the
// position after the row: past `size` when the data ran out.
std::size_t DecodeByteRun1Row(const std::uint8_t* bytes, std::size_t size, std::size_t at,
                              std::uint8_t* row);

// What the viewer would do with the file: the ids it needs, the header's size and planes, the
// palette and the rows of picture data.
PictureProbe ProbeIlbm(const PictureSample& file);

// Back to the start state (no picture open).
void ResetIlbmViewer();
}  // namespace pictures
