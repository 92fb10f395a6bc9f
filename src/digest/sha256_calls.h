#pragma once
// SHA-256 as the module "digest" hands it over: it links nettle, which no other run loads. The
// caller keeps a state of stateBytes (aligned as std::max_align_t) that the three calls work on.
// The module's one entry point, kSha256Symbol, is a Sha256CallsFunction.

#include <cstddef>
#include <cstdint>

namespace digest {

inline constexpr std::size_t kSha256Bytes = 32;

struct Sha256Calls {
  std::size_t stateBytes;
  void (*start)(void* state);
  void (*update)(void* state, const std::uint8_t* bytes, std::size_t count);
  void (*finish)(void* state, std::uint8_t* digest);  // kSha256Bytes
};

using Sha256CallsFunction = const Sha256Calls*();
inline constexpr const char* kDigestModule = "digest";
inline constexpr const char* kSha256Symbol = "diskmag_sha256";

}  // namespace digest
