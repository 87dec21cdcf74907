#pragma once
// Where a recording is cut into chunks: after a minute of speech at the first pause of 400 ms, and
// in any case 110 s after the chunk started. The capture state lives under the session's capture
// lock; these functions are called with it held.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorvex::audio {

using Clock = std::chrono::steady_clock;

struct ChunkCutRules {
  std::chrono::milliseconds pause{400};       // silence that allows an early cut
  std::chrono::milliseconds earliest{60'000};  // earliest cut at a pause, after speech
  std::chrono::milliseconds forced{110'000};   // cut in any case
  // The test host shortens the two long waits (QUORVEX_AUDIO_TIME_SCALE); the pause stays.
  ChunkCutRules scaled(double factor) const;
};

// A recording never buffers more than this much audio at once: a device that delivers faster than
// real time is cut by its sample count as it would be by the clock.
struct NativeAudioCapture {
  std::vector<std::int16_t> pending;  // mono, in capture order
  Clock::time_point chunk_start;
  std::optional<Clock::time_point> silence_start;
  std::uint32_t next_sequence = 1;
  bool heard_voice = false;

  explicit NativeAudioCapture(Clock::time_point start) : chunk_start(start) {}
};

struct CapturedChunk {
  std::vector<std::int16_t> samples;
  std::uint32_t sequence = 0;
};

// Steps 5 to 7 of one block: appends the block's mono samples, tracks speech and silence (a block
// with frames and rms above kSpeechRms is voice; anything else, an empty block too, silence), then
// takes a ready chunk. `sample_rate` turns the pending samples into a length: pending audio as long
// as the forced cut is cut even when the clock says less.
std::optional<CapturedChunk> capture_block(NativeAudioCapture& capture, std::span<const std::int16_t> mono,
                                           float rms, Clock::time_point now, std::uint32_t sample_rate,
                                           const ChunkCutRules& rules);

// The cut decision: nothing without pending samples; a cut at the forced length, or at a pause of
// `rules.pause` after `rules.earliest` when voice was heard. A cut takes every pending sample and
// the next sequence number (which then grows by one, stopping at the largest value) and restarts
// the chunk at `now` with silence and voice cleared.
std::optional<CapturedChunk> take_ready_chunk(NativeAudioCapture& capture, Clock::time_point now,
                                              std::uint32_t sample_rate, const ChunkCutRules& rules);

}  // namespace quorvex::audio
