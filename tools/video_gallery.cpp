// A gallery of every display mode for a person to look at: draws through the BIOS and video
// memory in each mode of each adapter and writes the screens as PNGs into the folder given.
//
//   video_gallery FOLDER

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>

#include "host/common/png_writer.h"
#include "platform/pc/interrupts.h"
#include "platform/pc/memory.h"
#include "platform/pc/ports.h"
#include "platform/runtime/cp437.h"
#include "platform/runtime/machine_reset.h"
#include "platform/video/render.h"

namespace {

using platform::Adapter;

constexpr std::uint16_t kGraphics = 0x3CE;
std::filesystem::path folder;

void Boot(Adapter adapter = Adapter::Vga) {
  platform::MachineConfig config;
  config.adapter = adapter;
  platform::ResetMachine(config);
}

void Bios(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0, std::uint16_t dx = 0) {
  platform::Registers regs;
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  platform::Intr(0x10, regs);
}

void SetMode(std::uint8_t mode) { Bios(mode); }

void WriteIndexed(std::uint16_t port, std::uint8_t index, std::uint8_t value) {
  platform::PortOut(port, index);
  platform::PortOut(std::uint16_t(port + 1), value);
}

void Say(const std::string& utf8, std::uint8_t colour) {
  for (char c : platform::Cp437(utf8)) Bios(std::uint16_t(0x0E00 | std::uint8_t(c)), colour);
}

// Writes the screen as `name` into the folder; false when that failed.
bool Shoot(const char* name) {
  platform::IndexedFrame frame;
  platform::RenderFrame(frame);
  const bool written = host::WritePng(folder / name, frame);
  if (!written) std::fprintf(stderr, "video_gallery: %s could not be written\n", name);
  return written;
}

// The whole character set in a framed 16×16 table, in varied attributes, from row 2 on.
void DrawCharacterTable(std::uint16_t segment) {
  for (int c = 0; c < 256; ++c) {
    const int row = 3 + c / 16, column = 4 + 2 * (c % 16);
    platform::MemWrite(segment, std::uint16_t(2 * (row * 80 + column)), std::uint8_t(c));
    platform::MemWrite(segment, std::uint16_t(2 * (row * 80 + column) + 1),
                       std::uint8_t(c < 0xB0 ? 0x0F : 0x1E));
  }
}

void TextScreen(std::uint16_t segment) {
  Bios(0x0200, 0, 0, 0x0000);
  Say("Grüße aus Köln: Äpfel, Öl, Übermaß — ßäöü ÄÖÜ é à ç ñ ½ ¼ « » α π Σ ∞ ± ≤ ≥ √ °", 0);
  DrawCharacterTable(segment);
  const std::uint8_t frame[] = {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC,
                                0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9};
  for (int x = 40; x < 76; ++x) {
    platform::MemWrite(segment, std::uint16_t(2 * (3 * 80 + x)), frame[1]);
    platform::MemWrite(segment, std::uint16_t(2 * (8 * 80 + x)), frame[7]);
  }
  for (int y = 4; y < 8; ++y) {
    platform::MemWrite(segment, std::uint16_t(2 * (y * 80 + 39)), frame[3]);
    platform::MemWrite(segment, std::uint16_t(2 * (y * 80 + 76)), frame[9]);
  }
  for (auto [x, y, c] : {std::tuple{39, 3, 0}, {76, 3, 2}, {39, 8, 10}, {76, 8, 11}}) {
    platform::MemWrite(segment, std::uint16_t(2 * (y * 80 + x)), frame[c]);
  }
  Bios(0x0200, 0, 0, 0x052A);
  Say("Kästen ╔═╦═╗ ┌─┬─┐ ░▒▓█▄▌▐▀", 0);
  Bios(0x0200, 0, 0, 0x1400);
  for (int attribute = 0; attribute < 16; ++attribute) {
    Bios(std::uint16_t(0x0900 | ('A' + attribute)),
         std::uint16_t(attribute << 4 | (15 - attribute)), 3);
    Bios(0x0200, 0, 0, std::uint16_t(0x1400 + 3 * (attribute + 1)));
  }
  Bios(0x0200, 0, 0, 0x1600);
  Bios(0x0900 | 'B', 0x00CE, 20);  // blinking
}

void GraphicsScreen(int width, int bars) {
  const int bytesPerRow = width / 8;
  WriteIndexed(kGraphics, 0x05, 0x02);
  for (int y = 0; y < bars; ++y) {
    for (int xb = 0; xb < bytesPerRow; ++xb) {
      platform::MemRead(0xA000, std::uint16_t(y * bytesPerRow + xb));
      platform::MemWrite(0xA000, std::uint16_t(y * bytesPerRow + xb),
                         std::uint8_t(xb * 16 / bytesPerRow));
    }
  }
  WriteIndexed(kGraphics, 0x05, 0x00);
  Bios(0x0200, 0, 0, std::uint16_t((bars / 8 + 1) << 8));
  for (int colour = 1; colour < 16; ++colour) Say("Grüße! ", std::uint8_t(colour));
  Say("\r\nÄÖÜ äöü ß ╔══╗ ├─┤ ░▒▓█ αβπΣ √ ± ≤ ≥\r\n", 15);
  Say("The BIOS teletype in graphics: CR, LF and scrolling.\r\n", 14);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: video_gallery FOLDER\n", stderr);
    return 2;
  }
  folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  bool ok = true;
  Boot();
  TextScreen(0xB800);
  ok = Shoot("vga-text-03h.png") && ok;

  struct Planar {
    std::uint8_t mode;
    int width, height, bars;
    const char* name;
  };
  for (const Planar& p :
       {Planar{0x12, 640, 480, 64, "vga-12h.png"}, Planar{0x10, 640, 350, 56, "vga-10h.png"},
        Planar{0x0D, 320, 200, 32, "vga-0Dh.png"}, Planar{0x11, 640, 480, 32, "vga-11h.png"}}) {
    SetMode(p.mode);
    GraphicsScreen(p.width, p.bars);
    ok = Shoot(p.name) && ok;
  }

  SetMode(0x13);
  for (int y = 0; y < 160; ++y) {
    for (int x = 0; x < 320; ++x) {
      platform::MemWrite(0xA000, std::uint16_t(y * 320 + x), std::uint8_t(y / 10 * 16 + x / 20));
    }
  }
  Bios(0x0200, 0, 0, 0x1400);
  Say("256 Farben: Grüße!", 0x0F);
  ok = Shoot("vga-13h.png") && ok;

  Boot(Adapter::Ega);
  TextScreen(0xB800);
  ok = Shoot("ega-text-03h.png") && ok;
  SetMode(0x10);
  GraphicsScreen(640, 56);
  ok = Shoot("ega-10h.png") && ok;

  Boot(Adapter::Hercules);
  TextScreen(0xB000);
  ok = Shoot("hercules-text-07h.png") && ok;
  platform::PortOut(0x3BF, 0x01);
  platform::PortOut(0x3B8, 0x02);
  platform::FillMem(0xB000, 0, 0x8000, 0);
  for (int y = 0; y < 348; ++y) {
    for (int x = 0; x < 720; ++x) {
      const int dx = x - 360, dy = (y - 174) * 3 / 2;
      if (((dx * dx + dy * dy) / 900) % 2 == 0 || ((x / 45 + y / 29) % 2 == 0 && y < 29)) {
        const std::uint16_t offset = std::uint16_t(0x2000 * (y % 4) + 90 * (y / 4) + x / 8);
        platform::MemWrite(0xB000, offset,
                           std::uint8_t(platform::MemRead(0xB000, offset) | (0x80 >> (x % 8))));
      }
    }
  }
  platform::PortOut(0x3B8, 0x0A);
  ok = Shoot("hercules-graphics.png") && ok;

  Boot(Adapter::None);
  ok = Shoot("no-adapter.png") && ok;

  return ok ? 0 : 1;
}
