// main() of make_manual_page, run at build time: writes the manual page diskmag(1) to the file
// named by its argument.

#include <cstdio>
#include <fstream>

#include "app/manual_page.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_manual_page OUT.1\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << app::ManualPage();
  return out ? 0 : 1;
}
