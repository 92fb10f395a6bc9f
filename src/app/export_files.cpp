#include "app/export_files.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "host/common/png_writer.h"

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

namespace {

constexpr std::size_t kCopyBlockBytes = 64 * 1024;

std::string DigestHex(sha256_ctx& context) {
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

}  // namespace

WrittenFile ExportFolder::Copy(const std::string& path, platform::DiskFileReader& source,
                               std::string label, std::string& sha256) {
  std::ofstream file(Path(path), std::ios::binary);
  sha256_ctx context;
  sha256_init(&context);
  std::vector<std::uint8_t> block(kCopyBlockBytes);
  std::uint64_t copied = 0;
  for (std::size_t count; file && (count = source.ReadAt(copied, block.data(), block.size())) > 0;
       copied += count) {
    sha256_update(&context, count, block.data());
    const bool zeros = std::all_of(block.begin(), block.begin() + std::ptrdiff_t(count),
                                   [](std::uint8_t byte) { return byte == 0; });
    if (zeros)
      file.seekp(std::streamoff(count), std::ios::cur);
    else
      file.write(reinterpret_cast<const char*>(block.data()), std::streamsize(count));
  }
  file.close();
  std::error_code error;
  if (file) std::filesystem::resize_file(Path(path), copied, error);
  if (!file || error) throw ExportWriteError("cannot write " + Path(path).string());
  sha256 = DigestHex(context);
  return {path, copied, std::move(label)};
}

std::string Sha256Hex(std::span<const std::uint8_t> bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), bytes.data());
  return DigestHex(context);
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
