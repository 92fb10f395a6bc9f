#pragma once
// The BGI-style graphics library with its VGA driver linked in. It draws through the emulated
// VGA registers and memory as a real driver does: each drawing call sets the sequencer map mask
// and graphics controller state it needs, and leaves the controller in its plain-write state
// (write mode 0, no rotation or logical function, set/reset off, bit mask FFh, map mask 0Fh), so
// that a direct writer of video memory that follows finds it as after a mode set.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::int16_t kDetect = 0, kVgaDriver = 9, kVgaHi = 2;
inline constexpr std::int16_t kGrOk = 0, kGrNotDetected = -2, kGrFileNotFound = -3,
                              kGrInvalidDriver = -4, kGrNoLoadMem = -5, kGrError = -11;
inline constexpr std::uint16_t kSolidFill = 1;
inline constexpr int kCopyPut = 0, kXorPut = 1;

// Registers the linked driver; negative while graphics is open.
int RegisterBGIDriver();
void InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view driverPath);
int GraphResult();  // and clears it
std::string GraphErrorMsg(int code);
void CloseGraph();
bool GraphicsOpen();

void SetColor(std::uint16_t colour);
std::uint8_t GetColor();
std::uint16_t GetPixel(int x, int y);
void PutPixel(int x, int y, std::uint16_t colour);
void Line(int x1, int y1, int x2, int y2);
void SetWriteMode(int mode);
void SetFillStyle(std::uint16_t pattern, std::uint16_t colour);
void Bar(int x1, int y1, int x2, int y2);
void OutTextXY(int x, int y, std::string_view text);  // CP437 bytes, built-in 8×8 font

}  // namespace platform
