#include "app/export_files.h"

#include <nettle/sha2.h>

#include <fstream>

#include "host/png_writer.h"

namespace app {

WrittenFile ExportFolder::Write(const std::string& path, std::string_view bytes,
                                std::string label) {
  std::ofstream file(Path(path), std::ios::binary);
  file.write(bytes.data(), std::streamsize(bytes.size()));
  file.close();
  if (!file) throw ExportWriteError("cannot write " + Path(path).string());
  return {path, bytes.size(), std::move(label)};
}

WrittenFile ExportFolder::WritePng(const std::string& path, const platform::IndexedFrame& frame,
                                   std::string label) {
  if (!host::WritePng(Path(path), frame))
    throw ExportWriteError("cannot write " + Path(path).string());
  return Written(path, std::move(label));
}

WrittenFile ExportFolder::Written(const std::string& path, std::string label) const {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(Path(path), error);
  if (error) throw ExportWriteError("cannot read back " + Path(path).string());
  return {path, size, std::move(label)};
}

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), bytes.data());
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context, SHA256_DIGEST_SIZE, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 15];
  }
  return text;
}

std::string SafeFileName(std::string_view utf8Name) {
  std::string name;
  for (const char c : utf8Name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-' || c == '_';
    name += plain ? c : '_';
  }
  if (name.empty() || name.find_first_not_of('.') == std::string::npos) name = "_" + name;
  return name;
}

}  // namespace app
