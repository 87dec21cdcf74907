#include "audio/microphone_wav.h"

#include <exception>
#include <limits>
#include <string_view>

namespace quorvex::audio {

namespace {

constexpr std::size_t kHeaderSize = 44;

void put_u16(std::string& out, std::uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFFU));
  out.push_back(static_cast<char>((value >> 8U) & 0xFFU));
}

void put_u32(std::string& out, std::uint32_t value) {
  for (unsigned shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xFFU));
}

void set_u32(std::string& out, std::size_t offset, std::uint32_t value) {
  for (unsigned i = 0; i < 4; ++i) out[offset + i] = static_cast<char>((value >> (8U * i)) & 0xFFU);
}

}  // namespace

Result<std::string> finalize_microphone_wav(std::span<const std::int16_t> samples, std::uint32_t sample_rate) {
  constexpr std::uint64_t kLargest = std::numeric_limits<std::uint32_t>::max();
  const std::uint64_t data_size = static_cast<std::uint64_t>(samples.size()) * 2U;
  if (data_size + kHeaderSize - 8U > kLargest) {
    return Err("Could not finalize microphone WAV: " + std::to_string(samples.size()) +
               " samples do not fit the header's 32-bit sizes");
  }
  const std::uint64_t byte_rate = static_cast<std::uint64_t>(sample_rate) * 2U;
  if (byte_rate > kLargest) {
    return Err("Could not finalize microphone WAV: the sample rate " + std::to_string(sample_rate) +
               " does not fit the header's 32-bit byte rate");
  }

  std::string wav;
  try {
    wav.reserve(kHeaderSize + static_cast<std::size_t>(data_size));
  } catch (const std::exception& e) {
    return Err(std::string("Could not write microphone sample: ") + e.what());
  }
  wav.append("RIFF");
  put_u32(wav, 0);  // filled in below
  wav.append("WAVE");
  wav.append("fmt ");
  put_u32(wav, 16);
  put_u16(wav, 1);  // PCM
  put_u16(wav, 1);  // one channel
  put_u32(wav, sample_rate);
  put_u32(wav, static_cast<std::uint32_t>(byte_rate));
  put_u16(wav, 2);   // block align
  put_u16(wav, 16);  // bits per sample
  wav.append("data");
  put_u32(wav, 0);  // filled in below
  for (const std::int16_t sample : samples) put_u16(wav, static_cast<std::uint16_t>(sample));

  set_u32(wav, 4, static_cast<std::uint32_t>(wav.size() - 8));
  set_u32(wav, 40, static_cast<std::uint32_t>(data_size));
  return wav;
}

}  // namespace quorvex::audio
