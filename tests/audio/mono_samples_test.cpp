#include "audio/mono_samples.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace quorvex::audio {
namespace {

TEST(MonoSamplesTest, FloatSamplesScaleClampAndTruncate) {
  struct Case {
    float sample;
    std::int16_t expected;
  };
  const std::vector<Case> cases = {
      {1.0F, 32767},        {-1.0F, -32768},   {0.5F, 16384},     {0.0F, 0},
      {2.5F, 32767},        {-3.0F, -32768},   {0.00005F, 1},     {-0.00005F, -1},
      {std::numeric_limits<float>::infinity(), 32767},            {-std::numeric_limits<float>::infinity(), -32768},
      {std::numeric_limits<float>::quiet_NaN(), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(to_i16(c.sample), c.expected) << c.sample;
}

TEST(MonoSamplesTest, IntegerSamplesKeepOrShiftByHalfTheRange) {
  EXPECT_EQ(to_i16(std::int16_t{-1234}), -1234);
  EXPECT_EQ(to_i16(std::uint16_t{0}), -32768);
  EXPECT_EQ(to_i16(std::uint16_t{65535}), 32767);
  EXPECT_EQ(to_i16(std::uint16_t{32768}), 0);
}

TEST(MonoSamplesTest, TwoChannelsAverageEachFrameTruncatingTowardZero) {
  const std::array<std::int16_t, 4> block = {1000, 3000, -1, 2};
  std::array<std::int16_t, 2> out{};
  const auto mono = downmix_block<std::int16_t>(block, 2, out.data());
  EXPECT_EQ(mono.frames, 2U);
  EXPECT_EQ(out[0], 2000);
  EXPECT_EQ(out[1], 0);
}

TEST(MonoSamplesTest, AShortLastFrameIsAveragedOverItsOwnSamples) {
  const std::array<std::int16_t, 5> block = {10, 20, 30, 40, -7};
  std::array<std::int16_t, 3> out{};
  const auto mono = downmix_block<std::int16_t>(block, 2, out.data());
  ASSERT_EQ(mono.frames, 3U);
  EXPECT_EQ(out[0], 15);
  EXPECT_EQ(out[1], 35);
  EXPECT_EQ(out[2], -7);
}

TEST(MonoSamplesTest, UnsignedAndFloatBlocksConvertBeforeAveraging) {
  const std::array<std::uint16_t, 4> unsigned_block = {0, 0, 65535, 65535};
  std::array<std::int16_t, 2> from_unsigned{};
  EXPECT_EQ(downmix_block<std::uint16_t>(unsigned_block, 2, from_unsigned.data()).frames, 2U);
  EXPECT_EQ(from_unsigned[0], -32768);
  EXPECT_EQ(from_unsigned[1], 32767);

  const std::array<float, 3> float_block = {1.0F, -1.0F, 0.5F};
  std::array<std::int16_t, 3> from_float{};
  EXPECT_EQ(downmix_block<float>(float_block, 1, from_float.data()).frames, 3U);
  EXPECT_EQ(from_float, (std::array<std::int16_t, 3>{32767, -32768, 16384}));
}

TEST(MonoSamplesTest, RmsIsOverTheMonoSamplesAtFullScale) {
  const std::array<std::int16_t, 2> block = {32767, -32767};
  std::array<std::int16_t, 2> out{};
  EXPECT_FLOAT_EQ(downmix_block<std::int16_t>(block, 1, out.data()).rms, 1.0F);

  const std::array<std::int16_t, 4> quiet = {3277, 0, 0, 0};  // one sample at a tenth of full scale
  std::array<std::int16_t, 4> quiet_out{};
  EXPECT_NEAR(downmix_block<std::int16_t>(quiet, 1, quiet_out.data()).rms, 0.05F, 1e-4);
}

TEST(MonoSamplesTest, AnEmptyBlockHasNoFramesAndNoLoudness) {
  std::array<std::int16_t, 1> out{};
  const auto mono = downmix_block<std::int16_t>(std::span<const std::int16_t>{}, 2, out.data());
  EXPECT_EQ(mono.frames, 0U);
  EXPECT_EQ(mono.rms, 0.0F);
}

TEST(MonoSamplesTest, ZeroChannelsCountAsOne) {
  const std::array<std::int16_t, 2> block = {5, 6};
  std::array<std::int16_t, 2> out{};
  EXPECT_EQ(downmix_block<std::int16_t>(block, 0, out.data()).frames, 2U);
  EXPECT_EQ(out, block);
}

TEST(MonoSamplesTest, LevelMapsLoudnessOntoTheMeter) {
  struct Case {
    float rms;
    float level;
  };
  const std::vector<Case> cases = {
      {0.0F, 0.0F}, {0.0008F, 0.0F}, {0.001F, 0.0F}, {0.005F, 0.2508F}, {0.01F, 0.44F}, {0.1F, 1.0F}, {0.7F, 1.0F},
  };
  for (const auto& c : cases) EXPECT_NEAR(level_of_rms(c.rms), c.level, 5e-4) << c.rms;
}

TEST(MonoSamplesTest, FormatsAreNamedAndOnlyThreeAreRecordable) {
  struct Case {
    SampleFormat format;
    const char* name;
    bool recordable;
  };
  const std::vector<Case> cases = {
      {SampleFormat::f32, "f32", true}, {SampleFormat::i16, "i16", true}, {SampleFormat::u16, "u16", true},
      {SampleFormat::i32, "i32", false}, {SampleFormat::i24, "i24", false}, {SampleFormat::i8, "i8", false},
      {SampleFormat::u8, "u8", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sample_format_name(c.format), c.name);
    EXPECT_EQ(is_recordable(c.format), c.recordable) << c.name;
  }
}

}  // namespace
}  // namespace quorvex::audio
