#include "host/common/host_keys.h"

namespace host {

std::string HostKeysText(std::string_view indent, std::size_t keyColumn) {
  std::string text;
  for (const HostKey& key : kHostKeys) {
    std::string line = std::string(indent) + std::string(key.keys);
    line.resize(std::max(line.size() + 1, keyColumn), ' ');
    text += line + std::string(key.action) + "\n";
  }
  return text;
}

}  // namespace host
