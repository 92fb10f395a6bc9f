#pragma once
// Records the sound card converter's stream as unsigned 8-bit mono at 8,008 samples per second:
// one sample for each byte sent with the direct-output command, and silence (80h) for the
// machine time in which none comes.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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

  void Byte(platform::Ticks machineTime, std::uint8_t value);
  // Pads with silence up to `machineTime` and writes the header's sizes.
  void Finish(platform::Ticks machineTime);
  // Why the file could not be written ("cannot write PATH: reason"); empty while all went well.
  const std::string& Failure() const { return failure_; }

 private:
  void FlushWhenFull();
  void Flush();
  void Check(bool succeeded);

  std::string name_;
  std::FILE* file_ = nullptr;
  std::string failure_;
  ConverterTimeline timeline_;
  bool finished_ = false;
  std::vector<std::uint8_t> pending_;
};

}  // namespace host
