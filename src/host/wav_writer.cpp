// The WAV recorder. Time is counted in units of a machine tick × 8,008, so that one sample lasts
// exactly kPitHz units. Every byte becomes one sample; when a byte comes later than the end of
// the time the samples written so far cover, the whole sample periods of the gap are filled
// with silence first. A steady stream at the timer's 8,007.9 Hz thus gives exactly one sample
// per byte, and a pause gives its length in silence.

#include "host/wav_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace host {
namespace {

constexpr std::uint8_t kSilence = 0x80;
constexpr std::uint64_t kSampleUnits = platform::kPitHz;
constexpr long kHeaderBytes = 44;
constexpr std::size_t kFlushBytes = 1 << 16;

void PutLe(std::uint8_t* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = std::uint8_t(value >> (8 * i));
}

// The RIFF header of unsigned 8-bit mono PCM at 8,008 Hz for `dataBytes` of samples (an odd
// count is followed by one pad byte, which the RIFF size includes).
std::array<std::uint8_t, kHeaderBytes> Header(std::uint32_t dataBytes) {
  std::array<std::uint8_t, kHeaderBytes> h{};
  std::memcpy(&h[0], "RIFF", 4);
  PutLe(&h[4], 36 + dataBytes + (dataBytes & 1), 4);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  PutLe(&h[16], 16, 4);  // format chunk size
  PutLe(&h[20], 1, 2);   // PCM
  PutLe(&h[22], 1, 2);   // mono
  PutLe(&h[24], kWavRateHz, 4);
  PutLe(&h[28], kWavRateHz, 4);  // bytes per second
  PutLe(&h[32], 1, 2);           // bytes per sample frame
  PutLe(&h[34], 8, 2);           // bits per sample
  std::memcpy(&h[36], "data", 4);
  PutLe(&h[40], dataBytes, 4);
  return h;
}

}  // namespace

WavWriter::WavWriter(const std::filesystem::path& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr)
    throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
  const auto header = Header(0);
  Check(std::fwrite(header.data(), 1, header.size(), file_) == header.size());
}

WavWriter::~WavWriter() {
  if (!finished_) Finish(coveredUnits_ / kWavRateHz);
}

void WavWriter::Byte(platform::Ticks machineTime, std::uint8_t value) {
  if (finished_) return;
  const std::uint64_t at = machineTime * kWavRateHz;
  Silence(at);
  Put(value);
  coveredUnits_ = std::max(coveredUnits_, at) + kSampleUnits;
}

void WavWriter::Finish(platform::Ticks machineTime) {
  if (finished_) return;
  Silence(machineTime * kWavRateHz);
  finished_ = true;
  if (samplesWritten_ & 1) pending_.push_back(0);
  Flush();
  const auto header = Header(std::uint32_t(samplesWritten_));
  Check(std::fseek(file_, 0, SEEK_SET) == 0);
  Check(std::fwrite(header.data(), 1, header.size(), file_) == header.size());
  Check(std::fclose(file_) == 0);
  file_ = nullptr;
}

void WavWriter::Silence(std::uint64_t untilUnits) {
  if (untilUnits <= coveredUnits_) return;
  const std::uint64_t samples = (untilUnits - coveredUnits_) / kSampleUnits;
  for (std::uint64_t i = 0; i < samples; ++i) Put(kSilence);
  coveredUnits_ += samples * kSampleUnits;
}

void WavWriter::Put(std::uint8_t sample) {
  pending_.push_back(sample);
  ++samplesWritten_;
  if (pending_.size() >= kFlushBytes) Flush();
}

void WavWriter::Flush() {
  Check(std::fwrite(pending_.data(), 1, pending_.size(), file_) == pending_.size());
  pending_.clear();
}

// Keeps the first failure's reason; the writes after it go on without effect.
void WavWriter::Check(bool succeeded) {
  if (!succeeded && failure_.empty())
    failure_ = "cannot write " + path_.string() + ": " + std::strerror(errno);
}

}  // namespace host
