// The WAV recorder: the converter timeline's samples, written in blocks after a header whose
// sizes are filled in at the end.

#include "host/common/wav_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace host {
namespace {

constexpr long kHeaderBytes = 44;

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

WavWriter::WavWriter(const std::filesystem::path& path)
    : WavWriter(std::fopen(path.c_str(), "wb"), path.string()) {}

WavWriter::WavWriter(std::FILE* file, std::string name) : name_(std::move(name)), file_(file) {
  if (file_ == nullptr)
    throw std::runtime_error("cannot write " + name_ + ": " + std::strerror(errno));
  const auto header = Header(0);
  Check(std::fwrite(header.data(), 1, header.size(), file_) == header.size());
}

WavWriter::~WavWriter() {
  if (!finished_) Finish(timeline_.CoveredTime());
}

void WavWriter::Put(std::uint8_t value, std::uint64_t count) {
  while (count != 0) {
    const std::size_t part = std::size_t(std::min<std::uint64_t>(count, kBlockBytes - blockBytes_));
    std::fill_n(block_.get() + blockBytes_, part, value);
    blockBytes_ += part;
    count -= part;
    if (blockBytes_ == kBlockBytes) Flush();
  }
}

void WavWriter::PutAfterSilence(std::uint64_t silence, std::uint8_t value) {
  if (finished_) return;
  Put(kConverterSilence, silence);
  Put(value, 1);
}

void WavWriter::Finish(platform::Ticks machineTime) {
  if (finished_) return;
  Put(kConverterSilence, timeline_.TakeSilence(machineTime));
  finished_ = true;
  const std::uint64_t samples = timeline_.SamplesEmitted();
  if (samples & 1) Put(0, 1);
  Flush();
  const auto header = Header(std::uint32_t(samples));
  Check(std::fseek(file_, 0, SEEK_SET) == 0);
  Check(std::fwrite(header.data(), 1, header.size(), file_) == header.size());
  Check(std::fclose(file_) == 0);
  file_ = nullptr;
}

void WavWriter::Flush() {
  Check(std::fwrite(block_.get(), 1, blockBytes_, file_) == blockBytes_);
  blockBytes_ = 0;
}

// Keeps the first failure's reason; the writes after it go on without effect.
void WavWriter::Check(bool succeeded) {
  if (!succeeded && failure_.empty())
    failure_ = "cannot write " + name_ + ": " + std::strerror(errno);
}

}  // namespace host
