#pragma once
// The BGI-style graphics library with its VGA driver linked in. It draws through the emulated
// VGA registers and memory as a real driver does: each drawing call sets the sequencer map mask
// and graphics controller state it needs, and leaves the controller in its plain-write state
// (write mode 0, no rotation or logical function, set/reset off, bit mask FFh, map mask 0Fh), so
// that a direct writer of video memory that follows finds it as after a mode set.
//
// The driver is linked in: InitGraph never looks for a driver file, with or without a
// RegisterBGIDriver before it. It detects a VGA-class BIOS (INT 10h 1A00h) and sets mode 12h
// (640×480, 16 colours) through the BIOS; it may be called while graphics is open and then
// starts afresh. CloseGraph sets the text mode that was active before the first InitGraph.
//
// Coordinates are screen pixels; everything outside 640×480 is clipped. Line follows the write
// mode; PutPixel, Bar and OutTextXY always copy. Drawing while graphics is closed does nothing
// and sets GraphResult to kGrNoInitGraph; GetPixel then reads 0.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::int16_t kDetect = 0, kVgaDriver = 9, kVgaHi = 2;
inline constexpr std::int16_t kGrOk = 0, kGrNotDetected = -2, kGrFileNotFound = -3,
                              kGrInvalidDriver = -4, kGrNoLoadMem = -5, kGrError = -11;
inline constexpr std::int16_t kGrNoInitGraph = -1, kGrInvalidMode = -10;
inline constexpr std::uint16_t kSolidFill = 1;
inline constexpr std::uint16_t kEmptyFill = 0;  // fills in the background colour 0
inline constexpr int kCopyPut = 0, kXorPut = 1;

// Registers the linked driver: 0 when accepted; kGrError (negative) while graphics is open.
int RegisterBGIDriver();
// driver kDetect or kVgaDriver, mode kVgaHi. On failure GraphResult and `driver` get the
// (negative) error code and the screen is left alone.
void InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view driverPath);
int GraphResult();  // and clears it
std::string GraphErrorMsg(int code);
void CloseGraph();
bool GraphicsOpen();

void SetColor(std::uint16_t colour);  // drawing uses the low four bits
std::uint8_t GetColor();              // the last colour set, as 8 bits
std::uint16_t GetPixel(int x, int y);
void PutPixel(int x, int y, std::uint16_t colour);
void Line(int x1, int y1, int x2, int y2);
void SetWriteMode(int mode);  // kCopyPut or kXorPut; other values are ignored
void SetFillStyle(std::uint16_t pattern, std::uint16_t colour);
void Bar(int x1, int y1, int x2, int y2);  // corners in any order; filled, no outline
// CP437 bytes in the built-in 8×8 font (BiosFont8x8), 8 pixels per character, (x, y) the
// top-left corner; drawing colour, transparent background.
void OutTextXY(int x, int y, std::string_view text);

}  // namespace platform
