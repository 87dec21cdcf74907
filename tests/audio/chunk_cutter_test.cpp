#include "audio/chunk_cutter.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace quorvex::audio {
namespace {

using std::chrono::milliseconds;

constexpr std::uint32_t kRate = 16'000;
constexpr int kBlockMs = 100;
constexpr float kSpeech = 0.05F;
constexpr float kQuiet = 0.0001F;

const std::vector<std::int16_t>& block_samples() {
  static const std::vector<std::int16_t> samples(kRate * kBlockMs / 1000, 7);
  return samples;
}

struct Cut {
  int at_ms;
  std::uint32_t sequence;
  std::size_t samples;
};

// Feeds one 100 ms block per step up to `until_ms`, loud while `loud(at_ms)`, and lists the cuts.
template <class Loud>
std::vector<Cut> feed(NativeAudioCapture& capture, Clock::time_point start, int until_ms, Loud loud,
                      const ChunkCutRules& rules = {}) {
  std::vector<Cut> cuts;
  for (int at_ms = kBlockMs; at_ms <= until_ms; at_ms += kBlockMs) {
    const float rms = loud(at_ms) ? kSpeech : kQuiet;
    auto chunk = capture_block(capture, block_samples(), rms, start + milliseconds(at_ms), kRate, rules);
    if (chunk) cuts.push_back({at_ms, chunk->sequence, chunk->samples.size()});
  }
  return cuts;
}

TEST(ChunkCutterTest, SpeechThenAPauseIsCutOnceAMinuteAndThePauseHavePassed) {
  struct Case {
    int silence_from_ms;
    int cut_at_ms;
  };
  const std::vector<Case> cases = {
      {59'700, 60'100},  // the pause decides
      {59'000, 60'000},  // the minute decides
      {30'000, 60'000},
      {100'000, 100'400},
  };
  for (const auto& c : cases) {
    const auto start = Clock::now();
    NativeAudioCapture capture(start);
    const auto cuts = feed(capture, start, 105'000, [&](int at_ms) { return at_ms < c.silence_from_ms; });
    ASSERT_FALSE(cuts.empty()) << c.silence_from_ms;
    EXPECT_EQ(cuts.front().at_ms, c.cut_at_ms) << c.silence_from_ms;
    EXPECT_EQ(cuts.front().sequence, 1U);
    EXPECT_EQ(cuts.front().samples, static_cast<std::size_t>(c.cut_at_ms / kBlockMs) * block_samples().size());
  }
}

TEST(ChunkCutterTest, ASilentRecordingIsCutEveryForcedLength) {
  const auto start = Clock::now();
  NativeAudioCapture capture(start);
  const auto cuts = feed(capture, start, 230'000, [](int) { return false; });
  ASSERT_EQ(cuts.size(), 2U);
  EXPECT_EQ(cuts[0].at_ms, 110'000);
  EXPECT_EQ(cuts[0].sequence, 1U);
  EXPECT_EQ(cuts[1].at_ms, 220'000);
  EXPECT_EQ(cuts[1].sequence, 2U);
  EXPECT_EQ(capture.next_sequence, 3U);
}

TEST(ChunkCutterTest, SpeechWithoutAPauseIsCutAtTheForcedLength) {
  const auto start = Clock::now();
  NativeAudioCapture capture(start);
  // Short gaps of 300 ms every ten seconds never make a pause of 400 ms.
  const auto cuts = feed(capture, start, 115'000, [](int at_ms) { return at_ms % 10'000 > 300; });
  ASSERT_EQ(cuts.size(), 1U);
  EXPECT_EQ(cuts[0].at_ms, 110'000);
}

TEST(ChunkCutterTest, ACutRestartsTheChunk) {
  const auto start = Clock::now();
  NativeAudioCapture capture(start);
  const auto cuts = feed(capture, start, 60'100, [](int at_ms) { return at_ms < 59'700; });
  ASSERT_EQ(cuts.size(), 1U);
  EXPECT_TRUE(capture.pending.empty());
  EXPECT_EQ(capture.chunk_start, start + milliseconds(60'100));
  EXPECT_FALSE(capture.silence_start.has_value());
  EXPECT_FALSE(capture.heard_voice);
}

TEST(ChunkCutterTest, AnEmptyBlockIsSilenceAndNothingPendingIsNeverCut) {
  const auto start = Clock::now();
  NativeAudioCapture capture(start);
  EXPECT_FALSE(capture_block(capture, {}, 0.5F, start + milliseconds(10), kRate, {}).has_value());
  EXPECT_EQ(capture.silence_start, start + milliseconds(10));
  EXPECT_FALSE(capture.heard_voice);
  EXPECT_FALSE(take_ready_chunk(capture, start + std::chrono::hours(1), kRate, {}).has_value());
  EXPECT_EQ(capture.next_sequence, 1U);
}

TEST(ChunkCutterTest, SilenceKeepsItsFirstInstantAndVoiceClearsIt) {
  const auto start = Clock::now();
  NativeAudioCapture capture(start);
  (void)capture_block(capture, block_samples(), kQuiet, start + milliseconds(100), kRate, {});
  (void)capture_block(capture, block_samples(), kQuiet, start + milliseconds(200), kRate, {});
  EXPECT_EQ(capture.silence_start, start + milliseconds(100));
  (void)capture_block(capture, block_samples(), kSpeech, start + milliseconds(300), kRate, {});
  EXPECT_FALSE(capture.silence_start.has_value());
  EXPECT_TRUE(capture.heard_voice);
}

TEST(ChunkCutterTest, PendingAudioAsLongAsTheForcedCutIsCutWhateverTheClockSays) {
  const auto start = Clock::now();
  NativeAudioCapture capture(start);
  const auto rules = ChunkCutRules{}.scaled(0.01);  // forced after 1.1 s = 17600 samples
  std::optional<CapturedChunk> chunk;
  int blocks = 0;
  while (!chunk && blocks < 100) {
    ++blocks;
    chunk = capture_block(capture, block_samples(), kSpeech, start + milliseconds(1), kRate, rules);
  }
  ASSERT_TRUE(chunk.has_value());
  EXPECT_EQ(blocks, 11);
  EXPECT_EQ(chunk->samples.size(), 17'600U);
  EXPECT_EQ(chunk->sequence, 1U);
}

TEST(ChunkCutterTest, TheSequenceNumberStopsAtItsLargestValue) {
  const auto start = Clock::now();
  NativeAudioCapture capture(start);
  capture.next_sequence = std::numeric_limits<std::uint32_t>::max();
  for (int round = 1; round <= 2; ++round) {
    capture.pending.assign(4, 1);
    auto chunk = take_ready_chunk(capture, start + std::chrono::minutes(2 * round), kRate, {});
    ASSERT_TRUE(chunk.has_value());
    EXPECT_EQ(chunk->sequence, std::numeric_limits<std::uint32_t>::max());
  }
}

TEST(ChunkCutterTest, ScalingShortensTheLongWaitsButNotThePause) {
  const auto rules = ChunkCutRules{}.scaled(0.01);
  EXPECT_EQ(rules.pause, milliseconds(400));
  EXPECT_EQ(rules.earliest, milliseconds(600));
  EXPECT_EQ(rules.forced, milliseconds(1'100));
  for (const double unusable : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    const auto same = ChunkCutRules{}.scaled(unusable);
    EXPECT_EQ(same.earliest, milliseconds(60'000));
    EXPECT_EQ(same.forced, milliseconds(110'000));
  }
}

}  // namespace
}  // namespace quorvex::audio
