// Text and untyped files read from the disk on demand, and the run-time's I/O result.
//
// Every operation starts with PlatformCall() and then Begin(): while an error waits in the I/O
// result the operation does nothing (and under the I/O check the waiting error stops the
// program). An operation that fails stores its error through Fail(), which under the check
// stops the program at once.

#include "platform/runtime/dos_files.h"

#include "platform/pc/machine.h"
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

constexpr std::size_t kTextBufferBytes = 4096;

void CloseImage(OpenFile& file) {
  file.open = false;
  file.reader.reset();
  file.position = 0;
  file.buffer.clear();
  file.bufferStart = 0;
}

void Open(OpenFile& file) {
  CloseImage(file);
  DiskOpen found = OpenDiskFile(file.name);
  if (found.dosError != 0) return Fail(found.dosError);
  file.reader = std::move(found.file);
  file.open = true;
}

// The byte at a text file's position, or -1 at its end; the buffer is refilled from there when
// the position has left it.
int PeekByte(TextFile& file) {
  std::uint32_t at = file.position - file.bufferStart;
  if (file.position < file.bufferStart || at >= file.buffer.size()) {
    file.buffer.resize(kTextBufferBytes);
    file.buffer.resize(file.reader->ReadAt(file.position, file.buffer.data(), kTextBufferBytes));
    file.bufferStart = file.position;
    at = 0;
  }
  return at < file.buffer.size() ? file.buffer[at] : -1;
}

bool EndsLine(int c) { return c < 0 || c == kCr || c == kCtrlZ; }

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
  if (Begin()) Open(file);
}

void Reset(File& file, std::uint16_t recordSize) {
  if (!Begin()) return;
  if (recordSize != 1) {  // the program reads untyped files byte by byte only
    CloseImage(file);
    return Fail(kErrorAccessDenied);
  }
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
  std::size_t count = 0;
  for (int c; count < capacity && !EndsLine(c = PeekByte(file)); ++file.position)
    target[count++] = char(c);
  return count;
}

void ReadLn(TextFile& file) {
  if (!BeginOnOpen(file)) return;
  while (!EndsLine(PeekByte(file))) ++file.position;
  if (PeekByte(file) == kCr) {
    ++file.position;
    if (PeekByte(file) == kLf) ++file.position;
  }
}

void BlockRead(File& file, void* target, std::uint32_t count) {
  if (BeginOnOpen(file) && ReadBlock(file, target, count) < count) Fail(kErrorDiskRead);
}

void BlockRead(File& file, void* target, std::uint32_t count, std::uint32_t& done) {
  done = 0;
  if (BeginOnOpen(file)) done = ReadBlock(file, target, count);
}

void Seek(File& file, std::int32_t position) {
  // DOS takes the position as unsigned; one past the end is allowed and reads nothing there.
  if (BeginOnOpen(file)) file.position = std::uint32_t(position);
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
