#include "audio/chunk_cutter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "audio/mono_samples.h"

namespace quorvex::audio {

namespace {

std::chrono::milliseconds scale(std::chrono::milliseconds wait, double factor) {
  const double scaled = std::round(static_cast<double>(wait.count()) * factor);
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(std::max(scaled, 1.0)));
}

// Whether the pending samples are as long as the forced cut.
bool pending_reaches_forced_length(const NativeAudioCapture& capture, std::uint32_t sample_rate,
                                   const ChunkCutRules& rules) {
  if (sample_rate == 0 || rules.forced.count() <= 0) return false;
  const auto forced_ms = static_cast<std::uint64_t>(rules.forced.count());
  // samples / rate >= forced_ms / 1000, without rounding
  return static_cast<std::uint64_t>(capture.pending.size()) * 1000U >= forced_ms * sample_rate;
}

}  // namespace

ChunkCutRules ChunkCutRules::scaled(double factor) const {
  if (!std::isfinite(factor) || factor <= 0) return *this;
  ChunkCutRules rules = *this;
  rules.earliest = scale(earliest, factor);
  rules.forced = scale(forced, factor);
  return rules;
}

std::optional<CapturedChunk> capture_block(NativeAudioCapture& capture, std::span<const std::int16_t> mono,
                                           float rms, Clock::time_point now, std::uint32_t sample_rate,
                                           const ChunkCutRules& rules) {
  capture.pending.insert(capture.pending.end(), mono.begin(), mono.end());
  if (!mono.empty() && rms > kSpeechRms) {
    capture.heard_voice = true;
    capture.silence_start.reset();
  } else if (!capture.silence_start) {
    capture.silence_start = now;
  }
  return take_ready_chunk(capture, now, sample_rate, rules);
}

std::optional<CapturedChunk> take_ready_chunk(NativeAudioCapture& capture, Clock::time_point now,
                                              std::uint32_t sample_rate, const ChunkCutRules& rules) {
  if (capture.pending.empty()) return std::nullopt;
  const auto elapsed = now - capture.chunk_start;
  const bool pause = capture.silence_start && now - *capture.silence_start >= rules.pause;
  const bool forced = elapsed >= rules.forced || pending_reaches_forced_length(capture, sample_rate, rules);
  const bool at_pause = pause && capture.heard_voice && elapsed >= rules.earliest;
  if (!forced && !at_pause) return std::nullopt;

  CapturedChunk chunk;
  chunk.samples = std::exchange(capture.pending, {});
  chunk.sequence = capture.next_sequence;
  if (capture.next_sequence < std::numeric_limits<std::uint32_t>::max()) ++capture.next_sequence;
  capture.chunk_start = now;
  capture.silence_start.reset();
  capture.heard_voice = false;
  return chunk;
}

}  // namespace quorvex::audio
