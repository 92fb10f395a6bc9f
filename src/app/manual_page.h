#pragma once
// The manual page diskmag(1), made from the option table at build time.

#include <string>

namespace app {

// The whole page in roff with the man macros, ASCII only (other characters as groff escapes).
std::string ManualPage();

}  // namespace app
