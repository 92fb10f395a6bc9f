/*
 * Keeps the run's messages in one string shared by the whole process.
 */
#include "host/common/user_messages.h"

namespace host {
namespace {

constexpr std::size_t kKeptBytes = 4096;

std::string& Kept() {
  static std::string kept;
  return kept;
}

}  // namespace

void KeepForUser(std::string_view text) {
  std::string& kept = Kept();
  kept += text;
  // Drops the oldest bytes: 4000 kept plus 200 new lose the first 104.
  if (kept.size() > kKeptBytes) kept.erase(0, kept.size() - kKeptBytes);
}

std::string KeptForUser() { return Kept(); }

}  // namespace host
