#include "platform/runtime/short_string.h"

namespace platform {

String255 IntToStr(std::int64_t value, int width) {
  std::string digits = std::to_string(value);
  std::size_t field = std::size_t(std::clamp(width, 0, 255));
  if (digits.size() < field) digits.insert(0, field - digits.size(), ' ');
  return String255(std::string_view(digits));
}

}  // namespace platform
