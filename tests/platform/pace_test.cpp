// The period pace: what each slow operation charges beyond its platform calls (the same
// operation at the fast pace is the reference), and timer interrupts that keep their own
// machine times inside a long charge.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/pc/interrupts.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/runtime/dos_files.h"
#include "support/test_machine.h"

namespace {

using platform::MsToTicks;
using platform::Now;
using platform::Ticks;
using platform::UsToTicks;

struct ChargeCase {
  const char* name;
  std::function<void()> operation;
  Ticks charged;  // at the period pace, beyond the fast pace's time
};

void PrintTo(const ChargeCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::uint8_t> buffer(64'000);

void SetMode(std::uint16_t ax) {
  platform::Registers regs;
  regs.ax = ax;
  platform::Intr(0x10, regs);
}

// Opens DATA.BIN (6,000 bytes) for a case that reads it.
platform::File OpenData() {
  platform::File file;
  platform::Assign(file, "DATA.BIN");
  platform::Reset(file, 1);
  return file;
}

// Machine time `operation` takes at `pace`, on a fresh machine with the data file.
Ticks TimeAt(platform::Pace pace, const std::function<void()>& operation) {
  platform::MachineConfig config;
  config.pace = pace;
  support::ResetTestMachine(config, {{"DATA.BIN", support::Bytes(6'000, 0x41)},
                                     {"TEXT.TXT", support::ToBytes(std::string(300, 'x'))}});
  const Ticks start = Now();
  operation();
  return Now() - start;
}

class PaceChargeTest : public ::testing::TestWithParam<ChargeCase> {};

TEST_P(PaceChargeTest, ChargesTheModelsTime) {
  const Ticks period = TimeAt(platform::Pace::Period, GetParam().operation);
  const Ticks fast = TimeAt(platform::Pace::Fast, GetParam().operation);
  // Per-byte costs are summed in fractions of a tick: the whole may come out one tick short.
  EXPECT_LE(period - fast, GetParam().charged);
  EXPECT_GE(period - fast + 1, GetParam().charged);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, PaceChargeTest,
    ::testing::Values(
        ChargeCase{"MoveIntoVideoMemory",
                   [] { platform::MoveToMem(0xA000, 0, buffer.data(), 1'000); }, UsToTicks(1'000)},
        ChargeCase{"MoveFromVideoMemory",
                   [] { platform::MoveFromMem(0xB800, 0, buffer.data(), 320); }, UsToTicks(320)},
        ChargeCase{"FillVideoMemory", [] { platform::FillMem(0xA000, 0, 64'000, 0x0F); },
                   UsToTicks(64'000)},
        ChargeCase{"MoveIntoTheBiosDataArea",
                   [] { platform::MoveToMem(0x0040, 0x00F0, buffer.data(), 16); }, 0},
        ChargeCase{"GraphicsModeSetClears64Kilobytes", [] { SetMode(0x0012); }, UsToTicks(65'536)},
        ChargeCase{"TextModeSetClears32KilobytesAndLoadsTheFont", [] { SetMode(0x0003); },
                   UsToTicks(32'768 + 8'192)},
        ChargeCase{"ModeSetKeepingTheMemory", [] { SetMode(0x0092); }, 0},
        ChargeCase{"OpenAFile", [] { OpenData(); }, MsToTicks(20)},
        ChargeCase{"OpenAMissingFile",
                   [] {
                     platform::IoChecksOff unchecked;
                     platform::File file;
                     platform::Assign(file, "NONE.BIN");
                     platform::Reset(file, 1);
                     platform::IOResult();
                   },
                   MsToTicks(20)},
        ChargeCase{"ReadAFile",
                   [] {
                     platform::File file = OpenData();
                     std::uint32_t done = 0;
                     platform::BlockRead(file, buffer.data(), 8'000, done);  // 6,000 come
                   },
                   MsToTicks(20) + UsToTicks(12'000)},
        ChargeCase{"SeekElsewhere",
                   [] {
                     platform::File file = OpenData();
                     platform::Seek(file, 5'000);
                   },
                   MsToTicks(20 + 10)},
        ChargeCase{"SeekToWhereTheFileIs",
                   [] {
                     platform::File file = OpenData();
                     platform::Seek(file, 0);
                   },
                   MsToTicks(20)},
        ChargeCase{"ReadATextLine",
                   [] {
                     platform::TextFile file;
                     platform::Assign(file, "TEXT.TXT");
                     platform::Reset(file);
                     platform::String255 line;
                     platform::ReadLn(file, line);
                   },
                   MsToTicks(20) + UsToTicks(600)}),
    [](const auto& info) { return std::string(info.param.name); });

std::vector<Ticks> interruptTimes;

void RecordingHandler() {
  interruptTimes.push_back(Now());
  platform::PortOut(0x20, 0x20);
}

// A 64,000-byte fill of video memory takes 64 ms; an 8 kHz timer interrupt comes at each of its
// own times inside it, as during a wait of the same length.
TEST(PaceInterrupts, KeepTheirTimesInsideALongCharge) {
  std::vector<Ticks> during[2];
  for (int wait = 0; wait < 2; ++wait) {
    support::ResetTestMachine();
    interruptTimes.clear();
    platform::SetIntVec(8, RecordingHandler);
    platform::PortOut(0x43, 0x36);
    platform::PortOut(0x40, 149);
    platform::PortOut(0x40, 0);
    const Ticks start = Now();
    if (wait == 1) {
      platform::WaitTicks(UsToTicks(64'000));
    } else {
      platform::FillMem(0xA000, 0, 64'000, 0x0F);
    }
    EXPECT_GE(Now() - start, UsToTicks(64'000) - 1);
    during[wait] = interruptTimes;
  }
  EXPECT_EQ(during[0], during[1]);
  ASSERT_GT(during[0].size(), 500u);
  for (std::size_t i = 1; i < during[0].size(); ++i)
    ASSERT_EQ(during[0][i] - during[0][i - 1], 149u) << i;
}

}  // namespace
