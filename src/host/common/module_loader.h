#pragma once
// diskmag's optional parts as shared libraries ("modules"), opened with dlopen only when a run
// needs one, so that a run without it never loads what it links (the window module and SDL).
//
// A module NAME is the file diskmag-NAME.so, looked for first beside the binary (the build
// folder) and then in the installed modules' folder relative to the binary's real path
// (../lib/diskmag/): the build's one definition of these names, module_places.h, says both. Its
// functions are extern "C" and are found by name; the module stays loaded for the process.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// A module that cannot be found or opened, or lacks the function asked for; what() says which
// and where it was looked for.
class ModuleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The places diskmag-NAME.so is looked for, in order.
std::vector<std::filesystem::path> ModuleCandidates(std::string_view name);

// The function `symbol` of module `name`, opened on first use. Throws ModuleError.
void* ModuleFunction(std::string_view name, const char* symbol);

template <typename Function>
Function* ModuleFunction(std::string_view name, const char* symbol) {
  return reinterpret_cast<Function*>(ModuleFunction(name, symbol));
}

}  // namespace host
