#include "audio/microphone_wav.h"

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorvex::audio {
namespace {

std::uint32_t u32_at(const std::string& bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + i])) << (8 * i);
  }
  return value;
}

std::uint16_t u16_at(const std::string& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                    (static_cast<unsigned char>(bytes[offset + 1]) << 8));
}

TEST(MicrophoneWavTest, HeaderFieldsAreTheCanonicalMonoPcmOnes) {
  const std::array<std::int16_t, 3> samples = {1, -2, 300};
  auto wav = finalize_microphone_wav(samples, 48'000);
  ASSERT_TRUE(wav.ok()) << wav.error();
  const std::string& bytes = *wav;
  ASSERT_EQ(bytes.size(), 50U);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(u32_at(bytes, 4), 42U);
  EXPECT_EQ(bytes.substr(8, 4), "WAVE");
  EXPECT_EQ(bytes.substr(12, 4), "fmt ");
  EXPECT_EQ(u32_at(bytes, 16), 16U);
  EXPECT_EQ(u16_at(bytes, 20), 1U);
  EXPECT_EQ(u16_at(bytes, 22), 1U);
  EXPECT_EQ(u32_at(bytes, 24), 48'000U);
  EXPECT_EQ(u32_at(bytes, 28), 96'000U);
  EXPECT_EQ(u16_at(bytes, 32), 2U);
  EXPECT_EQ(u16_at(bytes, 34), 16U);
  EXPECT_EQ(bytes.substr(36, 4), "data");
  EXPECT_EQ(u32_at(bytes, 40), 6U);
}

TEST(MicrophoneWavTest, ATinyFileIsExactlyTheseBytes) {
  const std::array<std::int16_t, 2> samples = {-1, 0x1234};
  auto wav = finalize_microphone_wav(samples, 16'000);
  ASSERT_TRUE(wav.ok()) << wav.error();
  const std::vector<unsigned char> expected = {
      'R', 'I', 'F', 'F', 40,  0,   0,    0,    'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
      16,  0,   0,   0,   1,   0,   1,    0,    0x80, 0x3E, 0, 0, 0x00, 0x7D, 0, 0,
      2,   0,   16,  0,   'd', 'a', 't',  'a',  4,   0,   0,   0,   0xFF, 0xFF, 0x34, 0x12,
  };
  EXPECT_EQ(std::vector<unsigned char>(wav->begin(), wav->end()), expected);
}

TEST(MicrophoneWavTest, NoSamplesGiveTheHeaderAlone) {
  auto wav = finalize_microphone_wav({}, 44'100);
  ASSERT_TRUE(wav.ok()) << wav.error();
  EXPECT_EQ(wav->size(), 44U);
  EXPECT_EQ(u32_at(*wav, 4), 36U);
  EXPECT_EQ(u32_at(*wav, 40), 0U);
}

TEST(MicrophoneWavTest, SizesBeyondThirtyTwoBitsAreRefused) {
  // The length alone decides, so no sample is read: a span past the 32-bit sizes over one sample.
  const std::int16_t one = 0;
  const std::span<const std::int16_t> too_long(&one, std::size_t{1} << 31);
  auto wav = finalize_microphone_wav(too_long, 16'000);
  ASSERT_FALSE(wav.ok());
  EXPECT_EQ(wav.error().rfind("Could not finalize microphone WAV: ", 0), 0U) << wav.error();

  auto fast = finalize_microphone_wav({}, std::numeric_limits<std::uint32_t>::max());
  ASSERT_FALSE(fast.ok());
  EXPECT_EQ(fast.error().rfind("Could not finalize microphone WAV: ", 0), 0U) << fast.error();
}

}  // namespace
}  // namespace quorvex::audio
