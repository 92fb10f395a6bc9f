#pragma once
// The diskmag binary run as a separate process, for the tests that need the whole program (its
// exit status, or a system-call trace of it): ctest names the binary in DISKMAG_BINARY.

#include <filesystem>
#include <string>

namespace support {

// The binary's path; empty when the test runs outside ctest.
std::string DiskmagBinary();

// A file's bytes, and a file written (replaced) with `text`.
std::string ReadText(const std::filesystem::path& path);
void WriteText(const std::filesystem::path& path, const std::string& text);

struct ProcessOutcome {
  int status = -1;  // -1 when it did not exit by itself
  std::string out, err;
};

// Runs `commandLine` (shell words) in `folder` without a display; its standard output and error
// pass through out.txt and err.txt in that folder.
ProcessOutcome RunInFolder(const std::filesystem::path& folder, const std::string& commandLine);

}  // namespace support
