#pragma once
// One captured block turned into mono signed 16-bit samples, its loudness and the input level the
// window shows. Pure arithmetic: safe on the capture thread (nothing allocates).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quorvex::audio {

// The sample formats a capture device can deliver. A recording takes the first three; the others
// are named in the refusal.
enum class SampleFormat { f32, i16, u16, i32, i24, i8, u8 };
// "f32", "i16", "u16", "i32", "i24", "i8", "u8".
std::string_view sample_format_name(SampleFormat format);
bool is_recordable(SampleFormat format);

// One sample as a signed 16-bit value: a float times 32768, clamped and truncated toward zero; a
// signed 16-bit sample as is; an unsigned one minus 32768.
std::int16_t to_i16(float sample);
std::int16_t to_i16(std::int16_t sample);
std::int16_t to_i16(std::uint16_t sample);

// Speech is a block whose root mean square (full scale 1) is above this.
inline constexpr float kSpeechRms = 0.0008F;

struct MonoBlock {
  std::size_t frames = 0;  // mono samples written
  float rms = 0;           // 0 for an empty block
};

// Downmixes interleaved samples in frames of `channels` (at least 1; the last frame may be
// shorter) into `out`, which has room for ceil(samples / channels) values: each frame's converted
// samples summed as 32-bit integers and divided by the frame's sample count (truncating), clamped.
// rms = sqrt(sum of (mono / 32767)^2 / frames) in 32-bit float.
template <class Sample>
MonoBlock downmix_block(std::span<const Sample> interleaved, unsigned channels, std::int16_t* out);

// The level of a block for the window: (20 log10(rms) + 54) / 42 * 1.32 clamped to 0..1; 0 when rms
// is not above kSpeechRms.
float level_of_rms(float rms);

}  // namespace quorvex::audio
