#pragma once
// Records the sound card converter's stream as unsigned 8-bit mono at 8,008 samples per second:
// one sample for each byte sent with the direct-output command, and silence (80h) for the
// machine time in which none comes.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "host/common/converter_timeline.h"
#include "platform/pc/machine.h"

namespace host {

inline constexpr std::uint32_t kWavRateHz = kConverterRateHz;

class WavWriter {
 public:
  explicit WavWriter(const std::filesystem::path& path);  // throws std::runtime_error
  // Writes into a file opened already (and closes it); `name` names it in messages. Throws
  // std::runtime_error for a null `file`.
  WavWriter(std::FILE* file, std::string name);
  ~WavWriter();  // finishes the file
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  // Inline for the timer handler's path: a byte of a steady stream into a block it does not
  // fill. After Finish a byte changes nothing in the file.
  void Byte(platform::Ticks machineTime, std::uint8_t value) {
    const std::uint64_t silence = timeline_.TakeByte(machineTime);
    if (silence != 0 || blockBytes_ + 1 >= kBlockBytes) [[unlikely]]
      return PutAfterSilence(silence, value);
    block_[blockBytes_++] = value;
  }
  // Pads with silence up to `machineTime` and writes the header's sizes.
  void Finish(platform::Ticks machineTime);
  // Why the file could not be written ("cannot write PATH: reason"); empty while all went well.
  const std::string& Failure() const { return failure_; }

 private:
  static constexpr std::size_t kBlockBytes = 1 << 16;

  // `count` samples of `value` into the block, written out whenever it is full.
  void Put(std::uint8_t value, std::uint64_t count);
  void PutAfterSilence(std::uint64_t silence, std::uint8_t value);
  void Flush();
  void Check(bool succeeded);

  std::string name_;
  std::FILE* file_ = nullptr;
  std::string failure_;
  ConverterTimeline timeline_;
  bool finished_ = false;
  std::unique_ptr<std::uint8_t[]> block_ = std::make_unique<std::uint8_t[]>(kBlockBytes);
  std::size_t blockBytes_ = 0;
};

}  // namespace host
