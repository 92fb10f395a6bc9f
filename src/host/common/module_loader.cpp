/*
 * Finds a module's file, loads it and looks up a function in it; each failure on the way becomes a
 * ModuleError.
 */
#include "host/common/module_loader.h"

#include <dlfcn.h>

#include <system_error>

#include "module_places.h"

namespace host {
namespace {

namespace fs = std::filesystem;

fs::path BinaryFolder() {
  std::error_code error;
  // Resolves symbolic links, so a linked binary still finds the modules beside its real file.
  const fs::path binary = fs::canonical("/proc/self/exe", error);
  return error ? fs::path() : binary.parent_path();
}

void* OpenModule(std::string_view name) {
  // Collects why each candidate failed, for the error thrown when none loads.
  std::string tried;
  for (const fs::path& candidate : ModuleCandidates(name)) {
    std::error_code error;
    if (!fs::exists(candidate, error)) {
      tried += "\n  " + candidate.string() + " (not there)";
      continue;
    }
    // RTLD_NOW makes unresolved functions fail here, where the next candidate can be tried, rather
    // than at their first call.
    if (void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    tried += "\n  " + candidate.string() + " (" + dlerror() + ")";
  }
  throw ModuleError("the " + std::string(name) +
                    " module of diskmag cannot be loaded; looked for:" + tried);
}

}  // namespace

std::vector<fs::path> ModuleCandidates(std::string_view name) {
  const std::string file =
      std::string(kModulePrefix) + std::string(name) + std::string(kModuleSuffix);
  const fs::path folder = BinaryFolder();
  return {folder / file, (folder / kModuleDirFromBinary / file).lexically_normal()};
}

void* ModuleFunction(std::string_view name, const char* symbol) {
  // The handle is never closed, so the returned pointer stays valid.
  void* handle = OpenModule(name);
  void* function = dlsym(handle, symbol);
  if (function == nullptr)
    throw ModuleError("the " + std::string(name) + " module of diskmag has no " + symbol);
  return function;
}

}  // namespace host
