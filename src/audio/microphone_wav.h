#pragma once
// A chunk of the recording as a WAV file in memory: the canonical 44-byte PCM header (one channel,
// 16 bits, the session's rate), then the samples, little-endian.

#include <cstdint>
#include <span>
#include <string>

#include "support/result.h"

namespace quorvex::audio {

// The file's bytes; fails with "Could not write microphone sample: …" or "Could not finalize
// microphone WAV: …" (a chunk too long for the header's 32-bit sizes).
Result<std::string> finalize_microphone_wav(std::span<const std::int16_t> samples, std::uint32_t sample_rate);

}  // namespace quorvex::audio
