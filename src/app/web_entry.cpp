// main() of the web page's program: the page's front end runs the program the binary runs, the
// shell, on each disk the page chooses (its files or the disk image among them; the demo disk is
// one of them, which the page holds or fetches).

#include <utility>

#include "app/programs.h"
#include "host/web/run_page.h"
#include "platform/runtime/disk.h"

int main() {
  host::web::RunPage([](host::web::ChosenDisk disk) {
    platform::MountSource(std::move(disk.source));
    return app::ShellProgram();
  });
}
