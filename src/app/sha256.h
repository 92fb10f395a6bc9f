#pragma once
// SHA-256 digests (export's checksums), computed by the module "digest".

#include <cstddef>
#include <string>
#include <vector>

#include "digest/sha256_calls.h"

namespace app {

class Sha256 {
 public:
  // Opens the module on first use; throws host::ModuleError (a std::runtime_error).
  Sha256();
  void Update(const void* bytes, std::size_t count);
  // The digest of every byte updated, in lower-case hexadecimal; the state starts afresh.
  std::string Hex();

 private:
  const digest::Sha256Calls& calls_;
  std::vector<std::max_align_t> state_;
};

}  // namespace app
