#pragma once
namespace shell {
// The program's main body: start-up, then the menu loop. Returns only through the program stop.
[[noreturn]] void RunShell();
}  // namespace shell
