// main() of the web page's program: the page's front end runs the program the binary runs, the
// shell, on each disk the page chooses (its files or the disk image among them, or the built-in
// demo disk).

#include <utility>

#include "app/demo_disk_source.h"
#include "app/programs.h"
#include "host/web/run_page.h"
#include "platform/runtime/disk.h"

int main() {
  host::web::RunPage([](host::web::ChosenDisk disk) {
    if (disk.builtIn) {
      app::MountBuiltInDemoDisk();
    } else {
      platform::MountSource(std::move(disk.source));
    }
    return app::ShellProgram();
  });
}
