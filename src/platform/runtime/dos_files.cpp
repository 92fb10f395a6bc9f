// Text and untyped files read from the disk on demand, and the run-time's I/O result.
//
// Every operation starts with PlatformCall() and then Begin(): while an error waits in the I/O
// result the operation does nothing (and under the I/O check the waiting error stops the
// program). An operation that fails stores its error through Fail(), which under the check
// stops the program at once.

#include "platform/runtime/dos_files.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "platform/pc/machine.h"
#include "platform/pc/pace.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/machine_reset.h"
#include "platform/runtime/runtime.h"

namespace platform {
namespace {

constexpr std::uint8_t kCr = 0x0D, kLf = 0x0A, kCtrlZ = 0x1A;

struct FilesState {
  int ioResult = 0;
  bool checksOn = true;
};
FilesState state;

void CheckIo() {
  if (!state.checksOn || state.ioResult == 0) return;
  int error = state.ioResult;
  state.ioResult = 0;
  RunError(error);
}

// False when the operation must do nothing because an error waits.
bool Begin() {
  PlatformCall();
  CheckIo();
  return state.ioResult == 0;
}

void Fail(int error) {
  state.ioResult = error;
  CheckIo();
}

// Begin() for an operation on an open file; a closed one fails with error 103.
bool BeginOnOpen(const OpenFile& file) {
  if (!Begin()) return false;
  if (file.open) return true;
  Fail(kErrorFileNotOpen);
  return false;
}

constexpr std::size_t kTextBufferBytes = 65536;

void CloseImage(OpenFile& file) {
  file.open = false;
  file.reader.reset();
  file.position = 0;
  file.buffer.clear();
  file.bufferStart = 0;
  file.bufferBytes = 0;
}

void Open(OpenFile& file) {
  CloseImage(file);
  DiskOpen found = OpenDiskFile(file.name);
  if (found.dosError != 0) return Fail(found.dosError);
  file.reader = std::move(found.file);
  file.open = true;
}

// The bytes of a text file from its position to the end of its buffer, which is refilled from
// the position when the position has left it; empty at the end of the file.
std::span<const std::uint8_t> Buffered(TextFile& file) {
  if (file.position < file.bufferStart || file.position - file.bufferStart >= file.bufferBytes) {
    // Allocated once per open, no larger than the file.
    const std::size_t wanted =
        std::size_t(std::min<std::uint64_t>(kTextBufferBytes, file.reader->SizeBytes()));
    if (file.buffer.size() < wanted) file.buffer.resize(wanted);
    file.bufferBytes =
        std::uint32_t(file.reader->ReadAt(file.position, file.buffer.data(), file.buffer.size()));
    ChargeFileBytes(file.bufferBytes);
    file.bufferStart = file.position;
  }
  return std::span<const std::uint8_t>(file.buffer.data(), file.bufferBytes)
      .subspan(file.position - file.bufferStart);
}

// The byte at a text file's position, or -1 at its end.
int PeekByte(TextFile& file) {
  const std::span<const std::uint8_t> bytes = Buffered(file);
  return bytes.empty() ? -1 : bytes.front();
}

// Moves a text file's position on to the next CR or Ctrl-Z, or its end, by at most `most`
// bytes; copies the bytes passed into `target` unless it is null. Returns how many it passed.
std::size_t PassLine(TextFile& file, char* target, std::size_t most) {
  std::size_t passed = 0;
  while (passed < most) {
    const std::span<const std::uint8_t> bytes = Buffered(file);
    const std::size_t room = std::min(bytes.size(), most - passed);
    const std::size_t run =
        std::size_t(std::find_if(bytes.begin(), bytes.begin() + std::ptrdiff_t(room),
                                 [](std::uint8_t c) { return c == kCr || c == kCtrlZ; }) -
                    bytes.begin());
    if (target != nullptr) std::copy_n(bytes.begin(), run, target + passed);
    passed += run;
    file.position += std::uint32_t(run);
    if (run < bytes.size() || bytes.empty()) break;  // at a line end, or the file's end
  }
  return passed;
}

// Copies up to `count` bytes; returns how many there were.
std::uint32_t ReadBlock(File& file, void* target, std::uint32_t count) {
  const std::uint32_t done =
      std::uint32_t(file.reader->ReadAt(file.position, static_cast<std::uint8_t*>(target), count));
  file.position += done;
  return done;
}

}  // namespace

void ResetFiles() { state = FilesState{}; }

void Assign(OpenFile& file, std::string_view dosName) {
  PlatformCall();
  CloseImage(file);
  file.name = std::string(dosName);
}

void Reset(TextFile& file) {
  if (!Begin()) return;
  ChargeFileOpen();
  Open(file);
}

void Reset(File& file, std::uint16_t recordSize) {
  if (!Begin()) return;
  if (recordSize != 1) {  // the program reads untyped files byte by byte only
    CloseImage(file);
    return Fail(kErrorAccessDenied);
  }
  ChargeFileOpen();
  Open(file);
}

void Close(OpenFile& file) {
  if (BeginOnOpen(file)) CloseImage(file);
}

bool Eof(TextFile& file) {
  if (!BeginOnOpen(file)) return true;
  const int c = PeekByte(file);
  return c < 0 || c == kCtrlZ;
}

std::size_t ReadLineChars(TextFile& file, char* target, std::size_t capacity) {
  if (!BeginOnOpen(file)) return 0;
  return PassLine(file, target, capacity);
}

void ReadLn(TextFile& file) {
  if (!BeginOnOpen(file)) return;
  PassLine(file, nullptr, SIZE_MAX);
  if (PeekByte(file) == kCr) {
    ++file.position;
    if (PeekByte(file) == kLf) ++file.position;
  }
}

void BlockRead(File& file, void* target, std::uint32_t count) {
  if (!BeginOnOpen(file)) return;
  const std::uint32_t done = ReadBlock(file, target, count);
  ChargeFileBytes(done);
  if (done < count) Fail(kErrorDiskRead);
}

void BlockRead(File& file, void* target, std::uint32_t count, std::uint32_t& done) {
  done = 0;
  if (!BeginOnOpen(file)) return;
  done = ReadBlock(file, target, count);
  ChargeFileBytes(done);
}

void Seek(File& file, std::int32_t position) {
  // DOS takes the position as unsigned; one past the end is allowed and reads nothing there.
  if (!BeginOnOpen(file)) return;
  if (file.position != std::uint32_t(position)) ChargeFileSeek();  // the head moves
  file.position = std::uint32_t(position);
}

std::int32_t FilePos(File& file) {
  if (!BeginOnOpen(file)) return 0;
  return std::int32_t(file.position);
}

std::int32_t FileSize(File& file) {
  if (!BeginOnOpen(file)) return 0;
  return std::int32_t(file.reader->SizeBytes());
}

bool Eof(File& file) {
  if (!BeginOnOpen(file)) return true;
  return file.position >= file.reader->SizeBytes();
}

int IOResult() {
  PlatformCall();
  int result = state.ioResult;
  state.ioResult = 0;
  return result;
}

IoChecksOff::IoChecksOff() : previous_(state.checksOn) { state.checksOn = false; }

IoChecksOff::~IoChecksOff() { state.checksOn = previous_; }

}  // namespace platform
