#pragma once
// The run-time's text files and untyped files, and the I/O check.
//
// Text files: a line ends at CR; an LF directly after the CR belongs to it; an LF alone is an
// ordinary character; Ctrl-Z or the physical end ends the file. Read and ReadLn stop at the
// string's capacity; ReadLn then skips the rest of the line. Reading at the end gives empty
// strings without error.
//
// Untyped files with record size 1 (Reset with another size fails with error 5): BlockRead with
// a count (a short read is no error) and without (a short read is error 100), Seek (also past the
// end, where reads then read nothing), FilePos, FileSize.
//
// The I/O check: a failing operation ends the program with the run-time error stop and the DOS
// error number, unless checks are off (IoChecksOff in scope, as {$I-}); then the error waits in
// IOResult, which gives and clears it, and file operations do nothing while one waits (Eof then
// answers true, FilePos and FileSize 0). An operation on a file that is not open is error 103;
// Reset of an open file reopens it.
//
// An open file reads from the disk on demand, through the reader the disk opened it with; a text
// file through a buffer of 64 KiB, so host memory stays bounded whatever the file's size.
// A host read that fails reads as the end of the file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/runtime/disk_source.h"
#include "platform/runtime/short_string.h"

namespace platform {

struct OpenFile {
  std::string name;  // CP437 bytes as assigned
  bool open = false;
  std::shared_ptr<DiskFileReader> reader;
  std::uint32_t position = 0;
  std::vector<std::uint8_t> buffer;  // text files: bufferBytes bytes from bufferStart on
  std::uint32_t bufferStart = 0;
  std::uint32_t bufferBytes = 0;
};

struct TextFile : OpenFile {};
struct File : OpenFile {};

void Assign(OpenFile& file, std::string_view dosName);
template <std::size_t N>
void Assign(OpenFile& file, const ShortString<N>& dosName) {
  Assign(file, dosName.view());
}

void Reset(TextFile& file);
void Reset(File& file, std::uint16_t recordSize);
void Close(OpenFile& file);

// Text files.
bool Eof(TextFile& file);
// Reads characters up to (not including) CR or Ctrl-Z, at most `capacity`; returns the count.
std::size_t ReadLineChars(TextFile& file, char* target, std::size_t capacity);
void ReadLn(TextFile& file);  // skips the rest of the line and its line end
template <std::size_t N>
void Read(TextFile& file, ShortString<N>& s) {
  char chars[N];
  s.Assign(std::string_view(chars, ReadLineChars(file, chars, N)));
}
template <std::size_t N>
void ReadLn(TextFile& file, ShortString<N>& s) {
  Read(file, s);
  ReadLn(file);
}

// Untyped files (record size 1).
void BlockRead(File& file, void* target, std::uint32_t count);
void BlockRead(File& file, void* target, std::uint32_t count, std::uint32_t& done);
void Seek(File& file, std::int32_t position);
std::int32_t FilePos(File& file);
std::int32_t FileSize(File& file);
bool Eof(File& file);

// Gives the outcome of the last file operation (0 = success) and clears it.
int IOResult();

// {$I-} for a scope.
class IoChecksOff {
 public:
  IoChecksOff();
  ~IoChecksOff();
  IoChecksOff(const IoChecksOff&) = delete;
  IoChecksOff& operator=(const IoChecksOff&) = delete;

 private:
  bool previous_;
};

}  // namespace platform
