// RenderFrameIfChanged: an unchanged screen is not rendered again, and each kind of change to
// what a monitor shows (video memory, colours, registers, the blinking phase of a text screen)
// renders it again, as RenderFrame would.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/pc/interrupts.h"
#include "platform/pc/machine.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/runtime/machine_reset.h"
#include "platform/video/video.h"

namespace {

using platform::Adapter;

struct ChangeCase {
  const char* name;
  Adapter adapter;
  int mode;  // BIOS mode set first; -1: the Hercules graphics page
  std::function<void()> change;
};

void Boot(const ChangeCase& c) {
  platform::MachineConfig config;
  config.adapter = c.adapter;
  platform::ResetMachine(config);
  if (c.mode >= 0) {
    platform::Registers regs;
    regs.ax = std::uint16_t(c.mode);
    platform::Intr(0x10, regs);
  } else {
    platform::PortOut(0x3BF, 0x01);
    platform::PortOut(0x3B8, 0x0A);
  }
}

class RenderIfChanged : public testing::TestWithParam<ChangeCase> {};

TEST_P(RenderIfChanged, RendersAgainOnlyAfterAChange) {
  Boot(GetParam());
  platform::Frame frame;
  platform::RenderFrame(frame);
  platform::RenderFrameIfChanged(frame);  // seen now: rendered again or not, the same picture
  const platform::Frame unchanged = frame;
  EXPECT_FALSE(platform::RenderFrameIfChanged(frame));
  EXPECT_EQ(frame.pixels, unchanged.pixels);

  GetParam().change();
  EXPECT_TRUE(platform::RenderFrameIfChanged(frame));
  platform::Frame expected;
  platform::RenderFrame(expected);
  EXPECT_EQ(frame.width, expected.width);
  EXPECT_EQ(frame.pixels, expected.pixels);
  EXPECT_FALSE(platform::RenderFrameIfChanged(frame));
}

INSTANTIATE_TEST_SUITE_P(Changes, RenderIfChanged,
                         testing::Values(ChangeCase{"PlanarMemory", Adapter::Vga, 0x12,
                                                    [] { platform::MemWrite(0xA000, 4000, 0x5A); }},
                                         ChangeCase{"LinearMemory", Adapter::Vga, 0x13,
                                                    [] { platform::MemWrite(0xA000, 32001, 7); }},
                                         ChangeCase{"DacColour", Adapter::Vga, 0x13,
                                                    [] {
                                                      platform::PortOut(0x3C8, 0);
                                                      for (int i = 0; i < 3; ++i)
                                                        platform::PortOut(0x3C9, 40);
                                                    }},
                                         ChangeCase{"StartAddress", Adapter::Vga, 0x12,
                                                    [] {
                                                      platform::MemWrite(0xA000, 80, 0xFF);
                                                      platform::PortOut(0x3D4, 0x0D);
                                                      platform::PortOut(0x3D5, 80);
                                                    }},
                                         ChangeCase{"TextCell", Adapter::Vga, 0x03,
                                                    [] { platform::MemWrite(0xB800, 0, 'A'); }},
                                         ChangeCase{
                                             "TextBlinkPhase", Adapter::Vga, 0x03,
                                             [] { platform::WaitTicks(platform::MsToTicks(300)); }},
                                         ChangeCase{"EgaPalette", Adapter::Ega, 0x10,
                                                    [] {
                                                      platform::Registers regs;
                                                      regs.ax = 0x1000;
                                                      regs.bx = 0x3F00;  // register 0 becomes white
                                                      platform::Intr(0x10, regs);
                                                    }},
                                         ChangeCase{"HerculesMemory", Adapter::Hercules, -1,
                                                    [] { platform::MemWrite(0xB000, 100, 0xF0); }}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
