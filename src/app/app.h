#pragma once
namespace app {
// Parses the command line, picks the disk and the front end, runs the shell or one viewer, and
// returns the process's exit status.
int Main(int argc, char** argv);
}  // namespace app
