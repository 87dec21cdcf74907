#include "audio/portaudio_microphones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

#include "testing/env_guard.h"
#include "testing/eventually.h"
#include "testing/file_microphone.h"
#include "testing/temp_dir.h"

namespace quorvex::audio {
namespace {

using namespace std::chrono_literals;

// What a stream delivered, kept by a callback that neither allocates nor locks.
class DeliveredSamples {
 public:
  explicit DeliveredSamples(std::size_t room) : samples_(room) {}

  SampleBlockCallback callback() {
    return [this](const void* block, std::size_t count) {
      const auto* values = static_cast<const std::int16_t*>(block);
      const std::size_t at = size_.load(std::memory_order_relaxed);
      const std::size_t kept = std::min(count, samples_.size() - at);
      std::copy(values, values + kept, samples_.begin() + static_cast<std::ptrdiff_t>(at));
      size_.store(at + kept, std::memory_order_release);
      calls_.fetch_add(1, std::memory_order_relaxed);
    };
  }
  std::size_t size() const { return size_.load(std::memory_order_acquire); }
  int calls() const { return calls_.load(std::memory_order_relaxed); }
  // The first channel of each frame.
  std::vector<std::int16_t> first_channel(unsigned channels) const {
    std::vector<std::int16_t> mono;
    for (std::size_t i = 0; i + channels <= size(); i += channels) mono.push_back(samples_[i]);
    return mono;
  }
  std::vector<std::int16_t> interleaved() const {
    return {samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(size())};
  }

 private:
  std::vector<std::int16_t> samples_;
  std::atomic<std::size_t> size_{0};
  std::atomic<int> calls_{0};
};

void ignore_errors(std::string_view /*error*/) {}

TEST(PortAudioMicrophones, FindsTheDefaultInputWithItsRateAndAtMostTwoChannels) {
  for (const unsigned channels : {1U, 2U}) {
    SCOPED_TRACE(channels);
    testing::FileMicrophone microphone(channels);
    testing::EnvGuard env;
    env.set("ALSA_CONFIG_PATH", microphone.alsa_config_path());
    auto input = new_portaudio_microphones()->default_input();
    ASSERT_TRUE(input.ok()) << input.error();
    ASSERT_TRUE(input->has_value());
    EXPECT_EQ((*input)->sample_rate, 16000U);
    // The plug converts to any channel count, so PortAudio offers the most a recording takes.
    EXPECT_EQ((*input)->channels, 2U);
    EXPECT_EQ((*input)->format, SampleFormat::i16);
  }
}

TEST(PortAudioMicrophones, ReadsTheDeviceListAfreshForEachQuestion) {
  testing::TempDir folder;
  testing::EnvGuard env;
  auto microphones = new_portaudio_microphones();

  env.set("ALSA_CONFIG_PATH", testing::no_microphone_alsa_config(folder.path()));
  auto none = microphones->default_input();
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_FALSE(none->has_value());

  testing::FileMicrophone microphone;
  env.set("ALSA_CONFIG_PATH", microphone.alsa_config_path());
  auto found = microphones->default_input();
  ASSERT_TRUE(found.ok()) << found.error();
  EXPECT_TRUE(found->has_value());

  env.set("ALSA_CONFIG_PATH", testing::no_microphone_alsa_config(folder.path()));
  auto gone = microphones->default_input();
  ASSERT_TRUE(gone.ok()) << gone.error();
  EXPECT_FALSE(gone->has_value());
}

TEST(PortAudioMicrophones, AFeedThatEndsNeitherCrashesNorHangsTheStream) {
  testing::FileMicrophone microphone;
  testing::EnvGuard env;
  env.set("ALSA_CONFIG_PATH", microphone.alsa_config_path());
  auto microphones = new_portaudio_microphones();
  auto input = microphones->default_input();
  ASSERT_TRUE(input.ok() && input->has_value());

  DeliveredSamples delivered(16000 * 2 * 60);
  auto stream = microphones->build_stream(**input, delivered.callback(), ignore_errors);
  ASSERT_TRUE(stream.ok()) << stream.error();
  ASSERT_TRUE((*stream)->start().ok());
  microphone.feed_tone(200ms, 440, 0.5);
  microphone.close();
  ASSERT_TRUE(microphone.wait_until_played());

  // With the writer gone the device hands out silence as fast as it is read: far more than the
  // half second that was played.
  EXPECT_TRUE(testing::eventually([&] { return delivered.size() > 16000 * 2 * 5; }, 20s));
  stream->reset();
  const std::size_t after_stop = delivered.size();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(delivered.size(), after_stop);
}

TEST(PortAudioMicrophones, NewDevicesAfterTheFeedEndedReadEndOfFileAtOnce) {
  testing::FileMicrophone microphone;
  testing::EnvGuard env;
  env.set("ALSA_CONFIG_PATH", microphone.alsa_config_path());
  microphone.close();
  auto microphones = new_portaudio_microphones();
  ASSERT_TRUE(testing::eventually([&] { return microphone.wait_until_played(0ms); }));
  auto input = microphones->default_input();
  ASSERT_TRUE(input.ok() && input->has_value());
  DeliveredSamples delivered(16000 * 2);
  auto stream = microphones->build_stream(**input, delivered.callback(), ignore_errors);
  ASSERT_TRUE(stream.ok()) << stream.error();
  ASSERT_TRUE((*stream)->start().ok());
  EXPECT_TRUE(testing::eventually([&] { return delivered.size() == 16000 * 2; }));
}

TEST(PortAudioMicrophones, RefusesAFormatPortAudioCannotCapture) {
  testing::FileMicrophone microphone;
  testing::EnvGuard env;
  env.set("ALSA_CONFIG_PATH", microphone.alsa_config_path());
  InputConfig config;
  config.format = SampleFormat::u16;
  config.channels = 1;
  config.sample_rate = 16000;
  DeliveredSamples delivered(1);
  auto stream = new_portaudio_microphones()->build_stream(config, delivered.callback(), ignore_errors);
  ASSERT_FALSE(stream.ok());
  EXPECT_EQ(stream.error(), "PortAudio has no unsigned 16-bit sample format");
}

}  // namespace
}  // namespace quorvex::audio
