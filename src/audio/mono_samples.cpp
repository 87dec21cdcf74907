#include "audio/mono_samples.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvex::audio {

std::string_view sample_format_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::f32: return "f32";
    case SampleFormat::i16: return "i16";
    case SampleFormat::u16: return "u16";
    case SampleFormat::i32: return "i32";
    case SampleFormat::i24: return "i24";
    case SampleFormat::i8: return "i8";
    case SampleFormat::u8: return "u8";
  }
  return "unknown";
}

bool is_recordable(SampleFormat format) {
  return format == SampleFormat::f32 || format == SampleFormat::i16 || format == SampleFormat::u16;
}

std::int16_t to_i16(float sample) {
  // NaN compares false both ways and would survive a clamp: it is silence.
  if (std::isnan(sample)) return 0;
  const float scaled = std::clamp(sample * 32768.0F, -32768.0F, 32767.0F);
  return static_cast<std::int16_t>(scaled);  // the conversion truncates toward zero
}

std::int16_t to_i16(std::int16_t sample) { return sample; }

std::int16_t to_i16(std::uint16_t sample) {
  return static_cast<std::int16_t>(static_cast<std::int32_t>(sample) - 32768);
}

template <class Sample>
MonoBlock downmix_block(std::span<const Sample> interleaved, unsigned channels, std::int16_t* out) {
  const std::size_t width = std::max(channels, 1U);
  MonoBlock block;
  float sum_of_squares = 0;
  for (std::size_t first = 0; first < interleaved.size(); first += width) {
    const std::size_t count = std::min(width, interleaved.size() - first);
    // Summed wider than 32 bits so that no channel count can overflow; the mean is the same.
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < count; ++i) sum += to_i16(interleaved[first + i]);
    const std::int64_t mean = sum / static_cast<std::int64_t>(count);
    const auto mono = static_cast<std::int16_t>(std::clamp<std::int64_t>(mean, -32768, 32767));
    out[block.frames++] = mono;
    const float normalized = static_cast<float>(mono) / 32767.0F;
    sum_of_squares += normalized * normalized;
  }
  if (block.frames > 0) block.rms = std::sqrt(sum_of_squares / static_cast<float>(block.frames));
  return block;
}

template MonoBlock downmix_block<float>(std::span<const float>, unsigned, std::int16_t*);
template MonoBlock downmix_block<std::int16_t>(std::span<const std::int16_t>, unsigned, std::int16_t*);
template MonoBlock downmix_block<std::uint16_t>(std::span<const std::uint16_t>, unsigned, std::int16_t*);

float level_of_rms(float rms) {
  if (!(rms > kSpeechRms)) return 0;
  const float level = (20.0F * std::log10(rms) + 54.0F) / 42.0F * 1.32F;
  return std::clamp(level, 0.0F, 1.0F);
}

}  // namespace quorvex::audio
