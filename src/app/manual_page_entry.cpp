// main() of make_manual_page, run at build time: writes the manual page diskmag(1) to the file
// named by its argument.

#include <cstdio>
#include <fstream>

#include "app/manual_page.h"
#include "host/common/exit_status.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_manual_page OUT.1\n");
    return host::Code(host::ExitStatus::Refused);
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << app::ManualPage();
  return host::Code(out ? host::ExitStatus::Success : host::ExitStatus::CommandFailed);
}
