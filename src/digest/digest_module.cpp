// The module "digest": nettle's SHA-256 behind one entry point.

#include <nettle/sha2.h>

#include "digest/sha256_calls.h"

namespace {

// The build stops if the size promised to callers and nettle's digest size ever differ.
static_assert(SHA256_DIGEST_SIZE == digest::kSha256Bytes);
// Callers align their buffer only as std::max_align_t, so a context needing more would break the
// casts below.
static_assert(alignof(sha256_ctx) <= alignof(std::max_align_t));

void Start(void* state) { sha256_init(static_cast<sha256_ctx*>(state)); }

void Update(void* state, const std::uint8_t* bytes, std::size_t count) {
  sha256_update(static_cast<sha256_ctx*>(state), count, bytes);
}

// nettle also resets the context here, ready for another message.
void Finish(void* state, std::uint8_t* digest) {
  sha256_digest(static_cast<sha256_ctx*>(state), SHA256_DIGEST_SIZE, digest);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const digest::Sha256Calls* diskmag_sha256() {
  static const digest::Sha256Calls calls{sizeof(sha256_ctx), Start, Update, Finish};
  return &calls;
}
