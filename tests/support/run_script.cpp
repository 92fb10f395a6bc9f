#include "support/run_script.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "host/headless/run_headless.h"
#include "platform/runtime/disk.h"
#include "platform/runtime/screen_text.h"

namespace support {
namespace {

std::filesystem::path TemporaryWavPath() {
  static std::atomic<int> serial{0};
  return std::filesystem::temp_directory_path() /
         ("diskmag-test-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".wav");
}

Bytes ReadWhole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

const platform::Frame* ScriptRun::Shot(std::string_view name) const {
  for (const ScriptShot& shot : shots) {
    if (shot.name == name) return &shot.frame;
  }
  return nullptr;
}

void MountTestDisk(DiskFiles files) { platform::MountMemory(std::move(files)); }

ScriptRun RunScript(host::RunOptions options, std::string_view scriptText,
                    const host::Program& program, Wav wav) {
  ScriptRun run;
  options.scriptPath.clear();
  options.scriptText = std::string(scriptText);
  options.onShot = [&run](const std::string& name, const platform::IndexedFrame& frame) {
    run.shots.push_back({name, platform::RgbFrame(frame), platform::ScreenTextUtf8()});
  };
  if (wav == Wav::Record) options.wavPath = TemporaryWavPath();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  run.exitCode = host::RunHeadless(options, program);
  run.errors = testing::internal::GetCapturedStderr();
  run.output = testing::internal::GetCapturedStdout();
  if (wav == Wav::Record) {
    run.wav = ReadWhole(options.wavPath);
    std::filesystem::remove(options.wavPath);
  }
  return run;
}

}  // namespace support
