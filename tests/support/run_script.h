#pragma once
// End-to-end runs of a program on the headless front end, for the tests of the shell, the
// viewers and the music:
//
//   support::MountTestDisk({{"menu.dat", fixtures::MenuFile(...)}, {"bestmenu.pcx", ...}});
//   support::ScriptRun run = support::RunScript({}, "wait 500ms\nshot menu.png\nkey Esc\n",
//                                               shell::RunShell);
//   EXPECT_EQ(run.exitCode, 0);
//   const platform::Frame* menu = run.Shot("menu.png");
//
// The run resets the machine for `options.machine` (the mounted disk stays), runs `program` on
// the virtual clock with the script, and collects every "shot" as a decoded frame in memory
// (no file is written), the exit code (124 after the time limit, options.timeLimitSeconds), what
// went to standard output and standard error, and, when asked, the WAV bytes of the sound card's
// output. The same disk, script and program always give the same result.

#include <string>
#include <string_view>
#include <vector>

#include "host/common/front_end.h"
#include "platform/video/video.h"
#include "support/test_machine.h"

namespace support {

struct ScriptShot {
  std::string name;
  platform::Frame frame;
  std::string screenText;  // the screen's text then (ScreenTextUtf8)
};

struct ScriptRun {
  int exitCode = -1;
  std::vector<ScriptShot> shots;  // in the order taken
  std::string output;             // standard output (the console transcript of a stop, …)
  std::string errors;             // standard error ("time limit reached", script errors)
  Bytes wav;                      // the whole WAV file, when recorded

  // The first shot of that name; nullptr when the script took none.
  const platform::Frame* Shot(std::string_view name) const;
};

enum class Wav { Off, Record };

// Mounts `files` as the disk (an in-memory disk; names as on DOS).
void MountTestDisk(DiskFiles files);

ScriptRun RunScript(host::RunOptions options, std::string_view scriptText,
                    const host::Program& program, Wav wav = Wav::Off);

}  // namespace support
