#pragma once
// The five display paths of the PCX viewer: the run-length decoder of one plane line, the pixel
// writers it feeds through plotProc, the mode setting, the colour setups and the drawing loops.

#include <array>
#include <cstdint>

namespace pictures {

// X: position of the byte within the plane line, from 1.
using PlotProcedure = void (*)(std::uint16_t x, std::uint16_t row, std::uint8_t value);
extern PlotProcedure plotProc;

void DecodePcxLine(std::uint16_t row);
// Writes what PlotLinear, PlotPlanar and PlotHercules have collected; DecodePcxLine does at the
// line's end, DrawHercules16 after each row and RefillPcxBuffer before it reads.
void WritePlottedPixels();

void PlotLinear(std::uint16_t x, std::uint16_t row, std::uint8_t value);
void PlotPlanar(std::uint16_t x, std::uint16_t row, std::uint8_t value);
void CollectMonoBits(std::uint16_t x, std::uint16_t row, std::uint8_t value);
void PlotHerculesByte(std::uint16_t x, std::uint16_t row, std::uint8_t value);  // Hercules 256
void PlotHercules(std::uint16_t column, std::uint16_t row, std::uint8_t colour);

// Mode 10h, 12h, 13h through the BIOS, or 7 for the Hercules graphics page programmed directly.
void SetDisplayMode(std::uint8_t mode);

std::uint8_t EgaColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
std::uint8_t GreyLevel(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

void SetupVga256();
void SetupVga16();
void SetupEga16();
void SetupHercules256();
void SetupHercules16();

void DrawLinear();
void DrawPlanar();
void DrawHercules256();
void DrawHercules16();

inline constexpr std::array<std::uint8_t, 12> HerculesCrtcTable = {
    0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02, 0x57, 0x57, 0x02, 0x03, 0x00, 0x00};

// Back to the start state: no plot procedure, no display set up.
void ResetPcxDisplay();
}  // namespace pictures
