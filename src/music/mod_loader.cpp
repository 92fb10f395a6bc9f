// The MOD loader.
//
// LoadModule takes headerBlock, opens the file, checks its size against the free memory, picks
// the layout by the two bytes at 1080, reads the header, walks the sample headers (reading each
// kept sample's data from behind the patterns) and finally reads the patterns. Every block is
// tested against MaxAvail before it is requested, so a shortage ends the load with result 2
// instead of the run-time error stop.
//
// Reads run with the I/O check off and every outcome is taken from IOResult, so a file that
// ends early leaves no error pending; the blocks come zero-filled from the heap, so whatever
// the file did not supply reads as silence and empty cells.
//
// Values that do not fit the 16-bit byte offsets are confined here, so that the mixer never
// leaves a sample's block: a sample is held up to kMaxSampleBytes (the data position still
// moves on by what the header says), and a loop that starts at or past the held length is no
// loop.

#include "music/mod_loader.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/runtime/dos_files.h"
#include "platform/runtime/heap.h"

namespace music {

Song song;

namespace {

using namespace platform;

// The largest even sample one block can hold and the MaxAvail test still lets through (a
// GetMem of more than 65,520 bytes would end the program however much memory is free).
constexpr std::uint16_t kMaxSampleBytes = kMaxBlockBytes - 2;
constexpr std::uint32_t kSizeReserveBytes = 10'240;
constexpr std::uint16_t kSignatureOffset = 1080;
constexpr std::uint16_t kFirstSampleHeader = 20;
constexpr std::uint16_t kSampleHeaderBytes = 30;
constexpr std::uint8_t kMaxVolume = 64;
constexpr std::uint16_t kShortestLoopEnd = 10;

struct Layout {
  std::uint8_t sampleCount;
  std::uint16_t songLengthOffset;
  std::uint16_t orderOffset;
  std::uint16_t patternOffset;
};

constexpr Layout kLayout31{31, 950, 952, 1084};
constexpr Layout kLayout15{15, 470, 472, 600};

const Layout& SongLayout() {
  return song.sampleCount == kLayout31.sampleCount ? kLayout31 : kLayout15;
}

struct ModuleFile {
  File file;
  std::int32_t size = 0;
};

// Reads up to `count` bytes at `offset`; a read past the end reads nothing. Leaves no I/O error
// pending.
void ReadAt(ModuleFile& module, std::uint32_t offset, void* target, std::uint32_t count) {
  if (offset >= std::uint32_t(module.size)) return;
  Seek(module.file, std::int32_t(offset));
  std::uint32_t done = 0;
  BlockRead(module.file, target, count, done);
  IOResult();
}

// One 30-byte sample header: 22 bytes of name, then words big-endian counted in words.
struct SampleHeader {
  std::uint16_t lengthWords;
  std::uint8_t fineTune;  // unused by the mixer
  std::uint8_t volume;
  std::uint16_t loopStartWords;
  std::uint16_t loopLengthWords;
};

std::uint16_t BigEndianWord(const std::uint8_t* bytes) {
  return std::uint16_t((bytes[0] << 8) | bytes[1]);
}

SampleHeader ReadSampleHeader(std::uint32_t offset) {
  const std::uint8_t* bytes = song.headerBlock + offset;
  return {BigEndianWord(bytes + 22), bytes[24], bytes[25], BigEndianWord(bytes + 26),
          BigEndianWord(bytes + 28)};
}

// The 31-sample layout is told by "M." or "FL" at the signature's place.
bool IsLongLayout(const char* signature) {
  return (signature[0] == 'M' && signature[1] == '.') ||
         (signature[0] == 'F' && signature[1] == 'L');
}

std::uint8_t ChooseSampleCount(ModuleFile& module) {
  // A file too short to hold the signature reads zeros here and gets the 15-sample layout.
  char signature[2] = {0, 0};
  ReadAt(module, kSignatureOffset, signature, 2);
  return IsLongLayout(signature) ? kLayout31.sampleCount : kLayout15.sampleCount;
}

void SetLoop(SampleInfo& info, const SampleHeader& header) {
  const std::uint32_t loopStart = 2u * header.loopStartWords;
  const std::uint32_t loopEnd =
      std::min<std::uint32_t>(loopStart + 2u * header.loopLengthWords, info.length);
  if (loopEnd < kShortestLoopEnd || loopStart >= info.length) {
    info.loopStart = 0;
    info.loopEnd = info.length;
  } else {
    info.loopStart = std::uint16_t(loopStart == 0 ? 1 : loopStart);
    info.loopEnd = std::uint16_t(loopEnd);
  }
}

// Reads sample n of the header at `headerOffset`; false when its block cannot be had.
bool LoadSample(ModuleFile& module, int n, std::uint32_t headerOffset,
                std::uint32_t& dataPosition) {
  SampleInfo& info = song.sampleInfo[n];
  const SampleHeader header = ReadSampleHeader(headerOffset);
  const std::uint32_t fileBytes = 2u * header.lengthWords;
  if (fileBytes <= 4) {
    info.volume = 0;
    dataPosition += fileBytes;
    return true;
  }
  const std::uint16_t length = std::uint16_t(std::min<std::uint32_t>(fileBytes, kMaxSampleBytes));
  if (MaxAvail() <= length) return false;
  info.data = static_cast<std::int8_t*>(GetMem(length));
  info.length = length;
  ReadAt(module, dataPosition, info.data, length);
  dataPosition += fileBytes;
  info.volume = std::min(header.volume, kMaxVolume);
  SetLoop(info, header);
  return true;
}

// The walk reads the layout's headers, then goes on past them while fewer than 31 have been
// read and the next header's loop length is 1 in its low byte.
bool LoadSamples(ModuleFile& module, std::uint32_t dataPosition) {
  int n = 1;
  std::uint32_t headerOffset = kFirstSampleHeader;
  do {
    if (!LoadSample(module, n, headerOffset, dataPosition)) return false;
    ++n;
    headerOffset += kSampleHeaderBytes;
  } while (n <= song.sampleCount ||
           (n <= kSampleSlots && (ReadSampleHeader(headerOffset).loopLengthWords & 0xFF) == 1));
  return true;
}

bool LoadPatterns(ModuleFile& module, std::uint16_t patternCount) {
  const std::uint16_t held = std::min<std::uint16_t>(patternCount, kPatternSlots);
  for (std::uint16_t p = 0; p < held; ++p) {
    if (MaxAvail() <= kPatternBytes) return false;
    song.patterns[p] = static_cast<std::uint8_t*>(GetMem(kPatternBytes));
    ReadAt(module, SongLayout().patternOffset + std::uint32_t(kPatternBytes) * p, song.patterns[p],
           kPatternBytes);
  }
  return true;
}

std::uint8_t LoadOpenModule(ModuleFile& module) {
  module.size = FileSize(module.file);
  IOResult();
  if (std::int64_t(module.size) + kSizeReserveBytes > MaxAvail()) return 2;

  song.sampleCount = ChooseSampleCount(module);
  song.songLength = 0;
  ReadAt(module, SongLayout().songLengthOffset, &song.songLength, 1);
  ReadAt(module, 0, song.headerBlock, kHeaderBlockBytes);

  const std::uint16_t patternCount = CountPatterns();
  for (int n = 1; n <= kSampleSlots; ++n) song.sampleInfo[n] = SampleInfo{};
  if (!LoadSamples(module,
                   SongLayout().patternOffset + std::uint32_t(kPatternBytes) * patternCount))
    return 2;
  std::copy_n(song.headerBlock + SongLayout().orderOffset, kSongPositions, song.orderTable.begin());
  if (!LoadPatterns(module, patternCount)) return 2;
  return 0;
}

}  // namespace

std::uint8_t LoadModule(const String255& fileName) {
  IoChecksOff checksOff;
  song.headerBlock = static_cast<std::uint8_t*>(GetMem(kHeaderBlockBytes));

  ModuleFile module;
  Assign(module.file, fileName);
  Reset(module.file, 1);
  if (IOResult() != 0) {
    ReleaseSong();
    return 1;
  }
  const std::uint8_t result = LoadOpenModule(module);
  if (result != 0) ReleaseSong();
  Close(module.file);
  IOResult();
  return result;
}

std::uint16_t CountPatterns() {
  if (song.headerBlock == nullptr) return 0;
  const std::uint8_t* orders = song.headerBlock + SongLayout().orderOffset;
  return std::uint16_t(*std::max_element(orders, orders + kSongPositions) + 1);
}

std::vector<std::string> LoadedModuleProblems(std::size_t fileSizeBytes) {
  // The header block is zero-filled past the file: a short file's signature matches nothing.
  const std::string signature(reinterpret_cast<const char*>(song.headerBlock) + kSignatureOffset,
                              4);
  const bool otherChannels = signature == "FLT8" || signature == "OCTA" || signature == "CD81" ||
                             (signature.ends_with("CHN") && signature != "4CHN") ||
                             (signature.size() == 4 && signature.ends_with("CH"));
  if (otherChannels) return {"not a module of four channels (signature \"" + signature + "\")"};
  std::size_t sampleBytes = 0;
  for (std::size_t n = 0; n < song.sampleCount; ++n) {
    sampleBytes += 2u * ReadSampleHeader(kFirstSampleHeader + kSampleHeaderBytes * n).lengthWords;
  }
  const std::size_t patterns = CountPatterns();
  const std::size_t needed = SongLayout().patternOffset + kPatternBytes * patterns + sampleBytes;
  if (patterns > kPatternSlots) return {"the order table names patterns above 127"};
  if (fileSizeBytes < needed) {
    return {"shorter than its patterns and samples (" + std::to_string(fileSizeBytes) +
            " instead of " + std::to_string(needed) + " bytes)"};
  }
  return {};
}

namespace {

constexpr std::uint16_t kTitleBytes = 20, kSampleNameBytes = 22;

std::string HeaderText(std::uint16_t offset, std::uint16_t bytes) {
  const char* text = reinterpret_cast<const char*>(song.headerBlock) + offset;
  std::string found(text, std::find(text, text + bytes, '\0'));
  return found.substr(0, found.find_last_not_of(' ') + 1);
}

}  // namespace

ModuleTexts LoadedModuleTexts() {
  ModuleTexts texts;
  if (song.headerBlock == nullptr) return texts;
  texts.title = HeaderText(0, kTitleBytes);
  for (std::size_t n = 0; n < song.sampleCount; ++n)
    texts.sampleNames.push_back(
        HeaderText(std::uint16_t(kFirstSampleHeader + kSampleHeaderBytes * n), kSampleNameBytes));
  return texts;
}

void ReleaseSong() {
  for (int p = kPatternSlots - 1; p >= 0; --p) {
    if (song.patterns[p] == nullptr) continue;
    FreeMem(song.patterns[p], kPatternBytes);
    song.patterns[p] = nullptr;
  }
  for (int n = kSampleSlots; n >= 1; --n) {
    SampleInfo& info = song.sampleInfo[n];
    if (info.data == nullptr) continue;
    FreeMem(info.data, info.length);
    info.data = nullptr;
  }
  if (song.headerBlock != nullptr) {
    FreeMem(song.headerBlock, kHeaderBlockBytes);
    song.headerBlock = nullptr;
  }
}

}  // namespace music
