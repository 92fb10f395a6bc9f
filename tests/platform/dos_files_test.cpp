// Text and untyped files on a memory disk: the line reader's rules, short reads, Seek, the I/O
// result and the I/O check stop.

#include "platform/runtime/dos_files.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "platform/runtime/disk.h"
#include "platform/runtime/machine_reset.h"
#include "support/test_machine.h"

namespace {

using namespace std::literals;
using platform::IoChecksOff;
using platform::IOResult;
using support::Bytes;
using support::CatchStop;
using support::HasRuntimeErrorLine;
using support::ToBytes;

class FilesTest : public support::TestMachine {
 protected:
  void Disk(std::map<std::string, Bytes> files) {
    files.emplace("sub/inner.dat", ToBytes("inner"));
    platform::MountMemory(std::move(files));
  }
};

// ---- Text files ----

struct TextCase {
  const char* name;
  std::string_view contents;
  std::size_t capacity;
  std::vector<std::string> lines;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

// Reads as the program does: while not Eof, one line of at most `capacity` characters.
std::vector<std::string> ReadAllLines(platform::TextFile& file, std::size_t capacity) {
  std::vector<std::string> lines;
  while (!Eof(file)) {
    std::string line(capacity, '\0');
    line.resize(platform::ReadLineChars(file, line.data(), capacity));
    platform::ReadLn(file);
    lines.push_back(line);
  }
  return lines;
}

class TextReader : public FilesTest, public testing::WithParamInterface<TextCase> {};

TEST_P(TextReader, ReadsLines) {
  const TextCase& c = GetParam();
  Disk({{"text.dat", ToBytes(c.contents)}});
  platform::TextFile file;
  Assign(file, "text.dat");
  Reset(file);
  EXPECT_EQ(ReadAllLines(file, c.capacity), c.lines);
  Close(file);
  EXPECT_EQ(IOResult(), 0);
}

// Lines longer than the file buffer, a line end split across two fills of it, Ctrl-Z beyond it.
const std::string kLineEndAcrossBuffers = std::string(65535, 'a') + "\r\nb";
const std::string kCtrlZBeyondTheBuffer = std::string(70000, 'x') + "\x1a\r\nmore";

const TextCase kTextCases[] = {
    {"CrEnds", "ab\rcd\r", 255, {"ab", "cd"}},
    {"CrLfEnds", "ab\r\ncd\r\n", 255, {"ab", "cd"}},
    {"LfAloneIsACharacter", "ab\ncd\r\n", 255, {"ab\ncd"}},
    {"LfAfterCrLfIsACharacter", "ab\r\n\ncd", 255, {"ab", "\ncd"}},
    {"EmptyLines", "ab\r\n\r\n\r\ncd", 255, {"ab", "", "", "cd"}},
    {"CrThenCrLf", "ab\r\r\n", 255, {"ab", ""}},
    {"LastLineWithoutEnd", "ab\r\ncd", 255, {"ab", "cd"}},
    {"OnlyALineEnd", "\r\n", 255, {""}},
    {"TrailingCrAfterCrLf", "ab\r\n\r", 255, {"ab", ""}},
    {"EmptyFile", "", 255, {}},
    {"CtrlZAtStart", "\032ab\r\n", 255, {}},  // Ctrl-Z written in octal: 032
    {"CtrlZMidLine", "ab\032cd\r\nef", 255, {"ab"}},
    {"CtrlZAtLineStart", "ab\r\n\x1a\r\ncd", 255, {"ab"}},
    {"CapacityCutSkipsTheRest", "abcdef\r\ngh", 3, {"abc", "gh"}},
    {"CapacityExactFit", "abcdef\r\ngh", 6, {"abcdef", "gh"}},
    {"CapacityZero", "abc\r\nd", 0, {"", ""}},
    {"CutLineEndingInCtrlZ", "abcdef\x1a\r\ngh", 2, {"ab"}},
    {"OtherControlsAreCharacters", "a\tb\x07\x00\r"sv, 255, {"a\tb\x07\0"s}},
    {"Cp437Bytes", "\x84\x94\x81\xE1\r\n", 255, {"\x84\x94\x81\xE1"}},
    {"LineEndAcrossBuffers", kLineEndAcrossBuffers, 255, {std::string(255, 'a'), "b"}},
    {"WholeLineAcrossBuffers", kLineEndAcrossBuffers, 65535, {std::string(65535, 'a'), "b"}},
    {"CtrlZBeyondTheBuffer", kCtrlZBeyondTheBuffer, 255, {std::string(255, 'x')}},
};

INSTANTIATE_TEST_SUITE_P(Rules, TextReader, testing::ValuesIn(kTextCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilesTest, ReadingAtTheEndGivesEmptyStringsWithoutError) {
  Disk({{"t.dat", ToBytes("ab\032cd")}});
  platform::TextFile file;
  Assign(file, "t.dat");
  Reset(file);
  platform::String255 line;
  ReadLn(file, line);
  EXPECT_EQ(line, "ab");
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(Eof(file));
    ReadLn(file, line);
    EXPECT_EQ(line, "");
  }
  EXPECT_EQ(IOResult(), 0);
}

TEST_F(FilesTest, ReadStopsBeforeTheLineEndAndAtTheCapacity) {
  Disk({{"t.dat", ToBytes("abcd\r\nef")}});
  platform::TextFile file;
  Assign(file, platform::String255("T.DAT"));
  Reset(file);
  platform::ShortString<3> part;
  Read(file, part);
  EXPECT_EQ(part, "abc");
  Read(file, part);
  EXPECT_EQ(part, "d");
  Read(file, part);  // stays before the CR
  EXPECT_EQ(part, "");
  ReadLn(file, part);
  EXPECT_EQ(part, "");
  ReadLn(file, part);
  EXPECT_EQ(part, "ef");
  EXPECT_TRUE(Eof(file));
}

TEST_F(FilesTest, AResetOfAnOpenFileStartsAgain) {
  Disk({{"t.dat", ToBytes("one\r\ntwo\r\n")}});
  platform::TextFile file;
  Assign(file, "t.dat");
  Reset(file);
  platform::String255 line;
  ReadLn(file, line);
  Reset(file);
  ReadLn(file, line);
  EXPECT_EQ(line, "one");
}

// ---- Untyped files ----

Bytes Counting(std::size_t size) {
  Bytes bytes(size);
  std::iota(bytes.begin(), bytes.end(), std::uint8_t(0));
  return bytes;
}

class BlockFile : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    Disk({{"data.bin", Counting(10)}, {"big.bin", Counting(70'000)}});
    Assign(file, "data.bin");
    Reset(file, 1);
  }
  platform::File file;
};

TEST_F(BlockFile, AShortReadWithACountIsNoError) {
  Bytes target(16, 0xEE);
  std::uint32_t done = 99;
  BlockRead(file, target.data(), 16, done);
  EXPECT_EQ(done, 10u);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(Bytes(target.begin(), target.begin() + 10), Counting(10));
  EXPECT_EQ(target[10], 0xEE);  // the rest keeps what it held
  EXPECT_TRUE(Eof(file));
  BlockRead(file, target.data(), 4, done);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(IOResult(), 0);
}

TEST_F(BlockFile, AShortReadWithoutACountIsError100) {
  Bytes target(16);
  {
    IoChecksOff off;
    BlockRead(file, target.data(), 16);
  }
  EXPECT_EQ(IOResult(), 100);
  EXPECT_EQ(Bytes(target.begin(), target.begin() + 10), Counting(10));
  EXPECT_EQ(IOResult(), 0);  // given and cleared

  Seek(file, 0);
  auto stop = CatchStop([&] { BlockRead(file, target.data(), 11); });
  EXPECT_EQ(stop.exitCode, 100);
  EXPECT_TRUE(HasRuntimeErrorLine(stop.output, 100)) << stop.output;
}

TEST_F(BlockFile, AFullReadWithoutACountIsNoError) {
  Bytes target(10);
  BlockRead(file, target.data(), 10);
  EXPECT_EQ(target, Counting(10));
  EXPECT_EQ(IOResult(), 0);
  BlockRead(file, target.data(), 0);
  EXPECT_EQ(IOResult(), 0);
}

TEST_F(BlockFile, SeekPositionsAndMayGoPastTheEnd) {
  std::uint8_t byte = 0;
  Seek(file, 7);
  EXPECT_EQ(platform::FilePos(file), 7);
  BlockRead(file, &byte, 1);
  EXPECT_EQ(byte, 7);
  EXPECT_EQ(platform::FilePos(file), 8);

  Seek(file, 50);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(platform::FilePos(file), 50);
  EXPECT_TRUE(Eof(file));
  std::uint32_t done = 1;
  BlockRead(file, &byte, 1, done);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(platform::FileSize(file), 10);
}

TEST_F(BlockFile, SizesAndPositionsBeyond16Bits) {
  platform::File big;
  Assign(big, "big.bin");
  Reset(big, 1);
  EXPECT_EQ(platform::FileSize(big), 70'000);
  Seek(big, 69'999);
  std::uint8_t last = 0;
  BlockRead(big, &last, 1);
  EXPECT_EQ(last, std::uint8_t(69'999));
  EXPECT_EQ(platform::FilePos(big), 70'000);
  Close(big);
}

// ---- Errors, the I/O result and the I/O check ----

struct ErrorCase {
  const char* name;
  void (*operation)();
  int error;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

void OpenText(const char* dosName) {
  platform::TextFile file;
  Assign(file, dosName);
  Reset(file);
}

const ErrorCase kErrorCases[] = {
    {"Missing", [] { OpenText("nope.dat"); }, 2},
    {"DriveLetter", [] { OpenText("C:TEXT.DAT"); }, 2},
    {"MissingFolder", [] { OpenText("nodir\\text.dat"); }, 3},
    {"Folder", [] { OpenText("sub"); }, 5},
    {"RecordSizeOtherThanOne",
     [] {
       platform::File file;
       Assign(file, "text.dat");
       Reset(file, 128);
     },
     5},
    {"ReadUnopened",
     [] {
       platform::File file;
       std::uint8_t byte;
       BlockRead(file, &byte, 1);
     },
     103},
    {"CloseUnopened",
     [] {
       platform::TextFile file;
       Assign(file, "text.dat");
       Close(file);
     },
     103},
    {"ReadAfterClose",
     [] {
       platform::TextFile file;
       Assign(file, "text.dat");
       Reset(file);
       Close(file);
       platform::String255 line;
       ReadLn(file, line);
     },
     103},
    {"EofUnopened",
     [] {
       platform::TextFile file;
       Eof(file);
     },
     103},
    {"FileSizeUnopened",
     [] {
       platform::File file;
       platform::FileSize(file);
     },
     103},
};

class FileErrors : public FilesTest, public testing::WithParamInterface<ErrorCase> {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    Disk({{"text.dat", ToBytes("line\r\n")}});
  }
};

TEST_P(FileErrors, WaitInIOResultWithChecksOff) {
  {
    IoChecksOff off;
    GetParam().operation();
  }
  EXPECT_EQ(IOResult(), GetParam().error);
  EXPECT_EQ(IOResult(), 0);
}

TEST_P(FileErrors, StopTheProgramUnderTheCheck) {
  auto stop = CatchStop(GetParam().operation);
  EXPECT_TRUE(stop.stopped);
  EXPECT_EQ(stop.exitCode, GetParam().error);
  EXPECT_TRUE(HasRuntimeErrorLine(stop.output, GetParam().error)) << stop.output;
  EXPECT_EQ(IOResult(), 0);
}

INSTANTIATE_TEST_SUITE_P(Numbers, FileErrors, testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilesTest, AWaitingErrorMakesFileOperationsDoNothing) {
  Disk({{"text.dat", ToBytes("line\r\n")}});
  platform::TextFile good;
  Assign(good, "text.dat");
  {
    IoChecksOff off;
    OpenText("nope.dat");
    Reset(good);  // skipped: error 2 still waits
    EXPECT_TRUE(Eof(good));
    EXPECT_EQ(IOResult(), 2);
    Reset(good);
    EXPECT_EQ(IOResult(), 0);
  }
  platform::String255 line;
  ReadLn(good, line);
  EXPECT_EQ(line, "line");
}

TEST_F(FilesTest, AWaitingErrorStopsTheNextOperationUnderTheCheck) {
  Disk({{"text.dat", ToBytes("line\r\n")}});
  {
    IoChecksOff off;
    OpenText("missing\\text.dat");
  }
  platform::TextFile file;
  Assign(file, "text.dat");
  auto stop = CatchStop([&] { Reset(file); });
  EXPECT_EQ(stop.exitCode, 3);
  EXPECT_FALSE(file.open);
}

TEST_F(FilesTest, IoChecksOffNestsAndRestores) {
  Disk({});
  {
    IoChecksOff outer;
    { IoChecksOff inner; }
    OpenText("nope.dat");  // still off after the inner scope
    EXPECT_EQ(IOResult(), 2);
  }
  EXPECT_TRUE(CatchStop([] { OpenText("nope.dat"); }).stopped);
}

TEST_F(FilesTest, EveryOperationCostsMachineTime) {
  Disk({{"text.dat", ToBytes("line\r\n")}});
  platform::TextFile file;
  Assign(file, "text.dat");
  Reset(file);
  platform::Ticks before = platform::Now();
  Eof(file);
  EXPECT_GE(platform::Now(), before + platform::kCallCostTicks);
}

TEST_F(FilesTest, TheMachineResetClearsTheIOResultAndTurnsTheCheckOn) {
  Disk({});
  IoChecksOff off;
  OpenText("nope.dat");
  platform::ResetMachine(platform::MachineConfig{});
  EXPECT_EQ(IOResult(), 0);
  EXPECT_TRUE(CatchStop([] { OpenText("nope.dat"); }).stopped);
}

}  // namespace
