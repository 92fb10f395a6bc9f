#include "soak/soak_disk.h"

#include <array>
#include <string>

#include "authoring/picture_writers.h"
#include "support/menu_fixture.h"
#include "support/mod_fixture.h"
#include "support/pcx_fixture.h"

namespace soak {
namespace {

using support::Bytes;

std::string Lines(int count, const std::string& stem) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += stem + " " + std::to_string(i) + "\r\n";
  return text;
}

Bytes Articles() {
  return support::ToBytes("ERSTER\r\n" + Lines(60, "Zeile des ersten Artikels\t mit Tab") +
                          "*Ende*\r\nZWEITER\r\nKurz.\r\n*Ende*\r\n");
}

std::uint8_t Stripes(int x, int y) { return std::uint8_t((x / 16 + y / 8) % 16); }

std::array<std::uint8_t, 768> Ramp() {
  std::array<std::uint8_t, 768> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = std::uint8_t(i / 3);
  return palette;
}

Bytes Ilbm() {
  authoring::IndexedImage image{320, 200, std::vector<std::uint8_t>(320 * 200), {}};
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) image.at(x, y) = std::uint8_t(x + y);
  }
  for (int i = 0; i < 256; ++i)
    image.palette.push_back({std::uint8_t(i), 80, std::uint8_t(255 - i)});
  return authoring::EncodeIlbm(image);
}

Bytes Menu() {
  std::vector<fixtures::MenuLine> lines = {
      {'n', "", "Inhalt"},
      {'a', "ERSTER", "Der erste Artikel"},
      {'a', "ZWEITER", "Der zweite Artikel"},
      {'a', "FEHLT", "Ein Artikel, den es nicht gibt"},
      {'g', "TEXT.TXT", "Eine Textdatei"},
      {'p', "BILD16", "Bild mit 16 Farben"},
      {'p', "BILD256.PCX", "Bild mit 256 Farben"},
      {'q', "BILD16.PCX", "Bildbetrachter, 16 Farben"},
      {'q', "BILD256.PCX", "Bildbetrachter, 256 Farben"},
      {'l', "BILD.LBM", "IFF-Bild"},
      {'Z', "", "Eine Zeile ohne Art"},
  };
  for (const fixtures::MenuLine& line : fixtures::NumberedEntries(12)) lines.push_back(line);
  lines.push_back({'g', "TEXT.TXT", "Noch einmal die Textdatei"});
  lines.push_back({'x', "", "Programm beenden"});
  return fixtures::MenuFile(lines);
}

}  // namespace

support::DiskFiles FixtureDisk() {
  fixtures::ModModule second = fixtures::ExampleModule();
  second.sampleHeaders = 15;
  return {
      {"menu.dat", Menu()},
      {"bestmenu.pcx", fixtures::MakePcxFile(fixtures::MakeMenuBackground().picture)},
      {"artikel.dat", Articles()},
      {"TEXT.TXT", support::ToBytes(Lines(150, "Eine Zeile der Textdatei"))},
      {"BILD16.PCX", fixtures::MakePcxFile(fixtures::Planar16Picture(640, 480, 640, 480, Stripes))},
      {"BILD256.PCX", fixtures::MakePcxFile(fixtures::Linear256Picture(320, 200, Stripes, Ramp()))},
      {"BILD.LBM", Ilbm()},
      {"mod1.mod", fixtures::BuildMod(fixtures::ExampleModule())},
      {"mod2.mod", fixtures::BuildMod(second)},
  };
}

}  // namespace soak
