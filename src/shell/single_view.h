#pragma once
#include <cstdint>

#include "platform/runtime/short_string.h"
namespace shell {
// Runs the viewer of one action code (1 article, 2 text file, 3 full-screen picture, 4 PCX
// viewer, 5 ILBM) on `fileName` with the same preparation and key wait the menu's launch uses,
// then ends the program with exit code 0 (`diskmag view`). For action 1 `fileName` is the
// article name within "artikel.dat".
[[noreturn]] void ViewSingleFile(std::uint8_t action, const platform::String255& fileName);
}  // namespace shell
