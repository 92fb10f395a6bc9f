#pragma once
// The parts of the demo disk builder: each function computes the bytes of one file of the disk.

#include <filesystem>
#include <string>

#include "authoring/image.h"

namespace demo_disk {

using authoring::Bytes;

// What a text source becomes on the disk.
enum class TextKind {
  Menu,      // "menu.dat": kind letter, file name in columns 2–13, title in columns 14–73
  Article,   // "artikel.dat": at most 79 visible columns, a TAB counted as eight
  TextFile,  // kind g: at most 80 columns
};

// Reads a UTF-8 source of `kind` and returns it in code page 437 with CR LF line ends. Throws
// std::runtime_error naming the file and line when a character has no CP437 form or a line
// breaks the rules of its kind.
Bytes DosTextFile(const std::filesystem::path& source, TextKind kind);

// "bestmenu.pcx": the title art and the six button faces, 640×480 in 16 colours.
Bytes MenuPicture();

// A menu background with `art` (kMenuArtWidth × kMenuArtHeight, true colour) above the demo's
// panel of button faces: the art gets the palette slots the menu does not draw with, quantised
// into them, and the slots of the list, its text and the panel keep the demo menu's colours.
inline constexpr int kMenuArtWidth = 640, kMenuArtHeight = 178;
Bytes MenuPictureWithArt(const authoring::RgbImage& art, bool dither);

// The gallery, each picture showing one display path.
Bytes FractalPicture();    // 640×480, 16 colours (full-screen display)
Bytes PlasmaPicture();     // 320×200, 256 colours (full-screen display)
Bytes LandscapePicture();  // 640×480, 16 colours (PCX viewer)
Bytes SpheresPicture();    // 320×200, 256 colours (PCX viewer)
Bytes SunsetPicture();     // 320×200 ILBM

// The two modules.
Bytes FirstSong();
Bytes SecondSong();

}  // namespace demo_disk
