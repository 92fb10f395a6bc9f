#pragma once
// The files of the built-in demo disk, compiled into the program (diskmag_demo_disk, generated
// at build time from what build_demo_disk wrote).

#include <array>
#include <cstddef>
#include <span>

namespace demo_disk {

struct EmbeddedFile {
  const char* name;  // DOS name, as written by build_demo_disk
  const unsigned char* bytes;
  std::size_t size;
};

// Every file of the disk, sorted by name.
std::span<const EmbeddedFile> Files();

}  // namespace demo_disk
