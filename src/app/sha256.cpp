#include "app/sha256.h"

#include <array>
#include <cstdint>

#include "host/common/module_loader.h"

namespace app {
namespace {

const digest::Sha256Calls& Calls() {
  static const digest::Sha256Calls* calls = host::ModuleFunction<digest::Sha256CallsFunction>(
      digest::kDigestModule, digest::kSha256Symbol)();
  return *calls;
}

}  // namespace

Sha256::Sha256()
    : calls_(Calls()),
      state_((calls_.stateBytes + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)) {
  calls_.start(state_.data());
}

void Sha256::Update(const void* bytes, std::size_t count) {
  calls_.update(state_.data(), static_cast<const std::uint8_t*>(bytes), count);
}

std::string Sha256::Hex() {
  std::array<std::uint8_t, digest::kSha256Bytes> digest{};
  calls_.finish(state_.data(), digest.data());
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t byte : digest) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

}  // namespace app
