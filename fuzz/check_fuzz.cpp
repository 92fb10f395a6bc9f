// diskmag check on a fuzzed disk: the input holds the disk's files one after another, split at
// each "FILE" into menu.dat, artikel.dat, bestmenu.pcx, mod1.mod, mod2.mod and three files a menu
// may name (A.PCX, B.LBM, C.TXT); a file the input does not reach is missing. The check must end
// with its status (0 or 1) whatever the files hold: a program stop inside it is one of its
// reports, never the end of the check.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "app/check_command.h"
#include "fuzz_machine.h"

namespace {

constexpr std::array<const char*, 8> kFileNames = {
    "menu.dat", "artikel.dat", "bestmenu.pcx", "mod1.mod", "mod2.mod", "A.PCX", "B.LBM", "C.TXT"};
constexpr std::string_view kSeparator = "FILE";

std::map<std::string, fuzz::Bytes> Files(const std::uint8_t* data, std::size_t size) {
  std::map<std::string, fuzz::Bytes> files;
  const std::uint8_t* start = data;
  const std::uint8_t* end = data + size;
  for (const char* name : kFileNames) {
    if (start > end) break;
    const std::uint8_t* cut = std::search(start, end, kSeparator.begin(), kSeparator.end());
    files.emplace(name, fuzz::Bytes(start, cut));
    start = cut + (cut == end ? 1 : kSeparator.size());
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartMachine({}, Files(data, size));
  const int status = app::CheckMountedDisk("fuzz");
  fuzz::Expect(status == 0 || status == 1);
  fuzz::ExpectNoHeapFaults();
  return 0;
}
