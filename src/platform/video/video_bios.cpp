#include "platform/video/video_bios.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/pc/memory.h"
#include "platform/pc/pace.h"
#include "platform/video/vga_attribute.h"
#include "platform/video/vga_dac.h"
#include "platform/video/vga_memory.h"
#include "platform/video/video_bios_chars.h"
#include "platform/video/video_modes.h"

namespace platform {
namespace {

// Told of every mode set that clears the screen (the console ends its transcript there).
void (*screenClearedHook)() = nullptr;

constexpr std::uint16_t kBiosEquipment = 0x0010;

bool IsVga() { return InstalledAdapter() == Adapter::Vga; }

void ReadCursor(Registers& regs) {
  const std::uint16_t shape = MemReadWord(kBiosDataSegment, kBiosCursorShape);
  const CursorPosition cursor = CursorOf(regs.bh());
  regs.cx = shape;
  regs.setDh(cursor.row);
  regs.setDl(cursor.column);
}

void GetMode(Registers& regs) {
  regs.setAl(MemRead(kBiosDataSegment, kBiosVideoMode));
  regs.setAh(std::uint8_t(MemReadWord(kBiosDataSegment, kBiosColumns)));
  regs.setBh(ActivePage());
}

void SetBlinking(bool blinking) {
  const std::uint8_t mode = AttributeController().registers[kAttrModeControl];
  WriteAttribute(kAttrModeControl, blinking ? mode | 0x08 : mode & ~0x08);
  const std::uint8_t copy = MemRead(kBiosDataSegment, kBiosModeControl);
  MemWrite(kBiosDataSegment, kBiosModeControl, blinking ? copy | 0x20 : copy & ~0x20);
}

void SetDacBlock(std::uint16_t first, std::uint16_t count, const std::uint8_t* rgb) {
  if (rgb == nullptr || first >= 256) return;
  count = std::min<std::uint16_t>(count, std::uint16_t(256 - first));
  for (int i = 0; i < count; ++i) {
    SetDacColour(std::uint8_t(first + i), {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
  }
}

void ReadDacBlock(std::uint16_t first, std::uint16_t count, std::uint8_t* rgb) {
  if (rgb == nullptr || first >= 256) return;
  count = std::min<std::uint16_t>(count, std::uint16_t(256 - first));
  for (int i = 0; i < count; ++i) {
    const DacColour& colour = Dac().colours[first + i];
    rgb[3 * i] = colour.red;
    rgb[3 * i + 1] = colour.green;
    rgb[3 * i + 2] = colour.blue;
  }
}

// Palette register reads (07h, 09h) are served on the EGA as well, from the values written.
void PaletteFunction(Registers& regs) {
  auto* table = static_cast<std::uint8_t*>(regs.pointer);
  const std::uint8_t reg = regs.bl();
  switch (regs.al()) {
    case 0x00:
      if (reg < 16 || reg == kAttrOverscan) WriteAttribute(reg, regs.bh());
      return;
    case 0x02:
      if (table == nullptr) return;
      for (int i = 0; i < 16; ++i) WriteAttribute(std::uint8_t(i), table[i]);
      WriteAttribute(kAttrOverscan, table[16]);
      return;
    case 0x03:
      SetBlinking(regs.bl() != 0);
      return;
    case 0x07:
      if (reg < kAttributeRegisterCount) regs.setBh(AttributeController().registers[reg]);
      return;
    case 0x09:
      if (table == nullptr) return;
      for (int i = 0; i < 16; ++i) table[i] = AttributeController().registers[i];
      table[16] = AttributeController().registers[kAttrOverscan];
      return;
    default:
      break;
  }
  if (!IsVga()) return;
  switch (regs.al()) {
    case 0x10:
      if (regs.bx < 256) SetDacColour(std::uint8_t(regs.bx), {regs.dh(), regs.ch(), regs.cl()});
      break;
    case 0x12:
      SetDacBlock(regs.bx, regs.cx, table);
      break;
    case 0x15:
      if (regs.bx < 256) {
        const DacColour& colour = Dac().colours[regs.bx];
        regs.setDh(colour.red);
        regs.setCh(colour.green);
        regs.setCl(colour.blue);
      }
      break;
    case 0x17:
      ReadDacBlock(regs.bx, regs.cx, table);
      break;
    default:
      break;
  }
}

// 1110h: CX glyphs of BH bytes from DX on into block 0. Rows past BH of those glyphs are blank;
// glyphs past 255 and other blocks are not stored.
void LoadUserFont(const Registers& regs) {
  const auto* glyphs = static_cast<const std::uint8_t*>(regs.pointer);
  const int height = regs.bh();
  if (glyphs == nullptr || regs.bl() != 0 || height == 0 || height > kFontGlyphBytes) return;
  auto& font = VgaMemory().font;
  const int count = std::min<int>(regs.cx, 256 - std::min<int>(regs.dx, 256));
  for (int i = 0; i < count; ++i) {
    std::uint8_t* glyph = &font[(regs.dx + i) * kFontGlyphBytes];
    std::memset(glyph, 0, kFontGlyphBytes);
    std::memcpy(glyph, glyphs + i * height, height);
  }
  ChargeVideoBytes(std::size_t(count) * kFontGlyphBytes);
}

void FontFunction(const Registers& regs) {
  if (regs.al() == 0x10) {
    LoadUserFont(regs);
  } else if (regs.al() == 0x14 && IsVga() && regs.bl() == 0) {
    LoadBiosFont(16);
  }
}

void EgaInformation(Registers& regs) {
  regs.setBh(0x00);  // colour monitor
  regs.setBl(0x03);  // 256 KB
  regs.cx = 0x0009;  // no feature bits; switches of an enhanced colour display
}

void DisplayCombination(Registers& regs) {
  regs.setAl(0x1A);
  regs.bx = 0x0008;  // VGA with colour display, no second display
}

}  // namespace

void SetScreenClearedHook(void (*hook)()) { screenClearedHook = hook; }

void VideoBiosService(Registers& regs) {
  const Adapter adapter = InstalledAdapter();
  if (adapter == Adapter::None) return;
  switch (regs.ah()) {
    case 0x00:
      SetVideoMode(regs.al());
      if (!(regs.al() & 0x80) && screenClearedHook != nullptr) screenClearedHook();
      return;
    case 0x01:
      SetCursorShape(regs.ch(), regs.cl());
      return;
    case 0x02:
      SetCursorOf(regs.bh(), {regs.dh(), regs.dl()});
      return;
    case 0x03:
      ReadCursor(regs);
      return;
    case 0x05:
      SelectPage(regs.al());
      return;
    case 0x06:
    case 0x07:
      ScrollWindow(regs.ah() == 0x06, regs.al(), regs.bh(),
                   {regs.ch(), regs.cl(), regs.dh(), regs.dl()});
      return;
    case 0x08:
      regs.ax = ReadCharacter(regs.bh());
      return;
    case 0x09:
      WriteCharacters(regs.bh(), regs.al(), regs.bl(), regs.cx);
      return;
    case 0x0E:
      Teletype(regs.al(), regs.bl());
      return;
    case 0x0F:
      GetMode(regs);
      return;
    default:
      break;
  }
  if (adapter == Adapter::Hercules) return;
  switch (regs.ah()) {
    case 0x10:
      PaletteFunction(regs);
      break;
    case 0x11:
      FontFunction(regs);
      break;
    case 0x12:
      if (regs.bl() == 0x10) EgaInformation(regs);
      break;
    case 0x1A:
      if (regs.al() == 0x00 && adapter == Adapter::Vga) DisplayCombination(regs);
      break;
    default:
      break;
  }
}

void InstallVideoBios(Adapter adapter) {
  ForgetVideoMode();
  if (adapter == Adapter::None) return;
  // Equipment word bits 4–5: the initial video mode, 80×25 colour or monochrome.
  const std::uint16_t equipment = MemReadWord(kBiosDataSegment, kBiosEquipment);
  MemWriteWord(kBiosDataSegment, kBiosEquipment,
               std::uint16_t((equipment & ~0x30) | (adapter == Adapter::Hercules ? 0x30 : 0x20)));
  RegisterSoftwareInterrupt(0x10, VideoBiosService);
  SetVideoMode(adapter == Adapter::Hercules ? 0x07 : 0x03);
}

}  // namespace platform
