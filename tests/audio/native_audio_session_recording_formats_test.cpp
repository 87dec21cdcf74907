// Recordings from devices whose formats the machine's real audio system does not offer here (a
// stereo float device, a 32-bit integer one, none at all), through a scripted microphone system,
// and the start's refusals, which come before any device is asked.

#include <cstring>
#include <filesystem>
#include <fstream>

#include "audio/native_audio_session.h"
#include "recording_fixture.h"

namespace quorvex::audio::recording_testing {
namespace {

using namespace std::chrono_literals;

template <class Sample>
std::string raw_block(const std::vector<Sample>& samples) {
  std::string bytes(samples.size() * sizeof(Sample), '\0');
  std::memcpy(bytes.data(), samples.data(), bytes.size());
  return bytes;
}

std::shared_ptr<ScriptedMicrophones> scripted(SampleFormat format, std::uint16_t channels, std::uint32_t rate) {
  auto microphones = std::make_shared<ScriptedMicrophones>();
  microphones->config = InputConfig{format, channels, rate};
  microphones->sample_size = format == SampleFormat::f32 ? 4 : 2;
  return microphones;
}

// Threads of this process with that name.
std::size_t threads_named(const std::string& name) {
  std::size_t count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (std::getline(comm, line) && line == name) ++count;
  }
  return count;
}

class RecordingFormats : public RecordingFixture {};

TEST_F(RecordingFormats, StartRefusesABlankKeyOrModelBeforeAnyDeviceIsAsked) {
  struct Case {
    const char* key;
    const char* model;
    const char* error;
  };
  const Case cases[] = {
      {"", "whisper-1", "Paste an OpenRouter key before recording audio."},
      {" \t\n", "  ", "Paste an OpenRouter key before recording audio."},
      {"sk-1", "", "Choose a transcription model before recording audio."},
      {"sk-1", " \t", "Choose a transcription model before recording audio."},
  };
  // A system without a device would refuse with its own message if it were asked.
  auto none = std::make_shared<ScriptedMicrophones>();
  const auto services = services_with(none);
  for (const Case& c : cases) {
    auto started = start(services, c.key, c.model);
    ASSERT_FALSE(started.ok()) << c.key << "/" << c.model;
    EXPECT_EQ(started.error(), c.error);
  }
  EXPECT_EQ(live_sessions(), 0u);
}

TEST_F(RecordingFormats, NoInputDeviceAndUnsupportedFormatsLeaveNothingRegistered) {
  auto started = start(services_with(std::make_shared<ScriptedMicrophones>()));
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "No microphone input device is available.");

  for (auto [format, name] : {std::pair{SampleFormat::i32, "i32"}, std::pair{SampleFormat::u8, "u8"}}) {
    auto refused = start(services_with(scripted(format, 1, 16000)));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), std::string("Unsupported microphone sample format: ") + name);
  }
  EXPECT_EQ(live_sessions(), 0u);
}

TEST_F(RecordingFormats, AStereoFloatDeviceIsReportedAsItIsAndTranscribedAsMono) {
  auto microphones = scripted(SampleFormat::f32, 2, 16000);
  // 0.5 on the left, 0.1 on the right: mono (16384 + 3276) / 2 = 9830.
  std::vector<float> stereo;
  for (int frame = 0; frame < 800; ++frame) stereo.insert(stereo.end(), {0.5F, 0.1F});
  microphones->blocks.assign(5, raw_block(stereo));
  microphones->pace = 20ms;
  // The default address goes nowhere: the recording's own endpoint is used unchanged.
  auto services = services_with(microphones, 0.1);
  services.transcription.default_url = "http://127.0.0.1:" + std::to_string(quorvex::testing::unused_local_port()) +
                                       "/api/v1/audio/transcriptions";

  auto started = start(services, "  sk-test-key\t", " whisper-1 ", " " + endpoint_.url() + " ");
  ASSERT_TRUE(started.ok()) << started.error();
  EXPECT_EQ(started->channels, 2);
  EXPECT_EQ(started->sample_rate, 16000u);
  EXPECT_EQ(started->session_id.rfind("native_audio_", 0), 0u);
  EXPECT_EQ(started->session_id.size(), std::string("native_audio_").size() + 36);
  EXPECT_EQ(recording_started_json(*started).dump(),
            R"({"sessionId":")" + started->session_id + R"(","sampleRate":16000,"channels":2})");

  ASSERT_TRUE(quorvex::testing::eventually([&] { return pending_samples(started->session_id) == 4000; }));
  EXPECT_FALSE(events_->levels_of(started->session_id).empty());
  auto stopped = stop(services, started->session_id);
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  EXPECT_EQ(stopped->last_sequence, 1u);
  EXPECT_EQ(stopped->leftover_sequence, std::optional<std::uint32_t>(1));
  EXPECT_EQ(stopped->text, "loud3");

  const auto heard = endpoint_.heard();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].authorization, "Bearer sk-test-key");
  EXPECT_EQ(heard[0].model, "whisper-1");
  EXPECT_EQ(heard[0].format, "wav");
  EXPECT_TRUE(heard[0].wav_ok);
  EXPECT_EQ(heard[0].sample_rate, 16000u);
  ASSERT_EQ(heard[0].samples.size(), 4000u);
  EXPECT_EQ(heard[0].samples.front(), 9830);
  EXPECT_EQ(heard[0].samples.back(), 9830);
}

TEST_F(RecordingFormats, AnUnsignedDeviceIsHeardAsSignedSamples) {
  auto microphones = scripted(SampleFormat::u16, 1, 16000);
  microphones->blocks.assign(4, raw_block(std::vector<std::uint16_t>(800, 32768 - 16400)));
  const auto services = services_with(microphones, 0.1);
  auto started = start(services);
  ASSERT_TRUE(started.ok()) << started.error();
  ASSERT_TRUE(quorvex::testing::eventually([&] { return pending_samples(started->session_id) == 3200; }));
  auto stopped = stop(services, started->session_id);
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  EXPECT_EQ(stopped->text, "loud5");
  ASSERT_EQ(endpoint_.heard().size(), 1u);
  EXPECT_EQ(endpoint_.heard()[0].samples.front(), -16400);
}

TEST_F(RecordingFormats, AFinishedSessionIsGoneForAbortAndStopAlike) {
  auto microphones = scripted(SampleFormat::i16, 1, 16000);
  const auto services = services_with(microphones);
  EXPECT_TRUE(abort_native_audio_recording(registry_, "native_audio_unknown").ok());

  auto aborted = start(services);
  ASSERT_TRUE(aborted.ok()) << aborted.error();
  EXPECT_TRUE(abort_native_audio_recording(registry_, aborted->session_id).ok());
  EXPECT_TRUE(abort_native_audio_recording(registry_, aborted->session_id).ok());
  auto after_abort = stop(services, aborted->session_id);
  ASSERT_FALSE(after_abort.ok());
  EXPECT_EQ(after_abort.error(), "Native audio session not found: " + aborted->session_id);

  // Nothing captured at all.
  auto silent = start(services);
  ASSERT_TRUE(silent.ok()) << silent.error();
  auto first = stop(services, silent->session_id);
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error(), "No microphone audio was captured.");
  auto second = stop(services, silent->session_id);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error(), "Native audio session not found: " + silent->session_id);
  // The id is answered as it was sent, blanks and all.
  auto padded = stop(services, " " + silent->session_id);
  ASSERT_FALSE(padded.ok());
  EXPECT_EQ(padded.error(), "Native audio session not found:  " + silent->session_id);
  EXPECT_EQ(live_sessions(), 0u);
  EXPECT_TRUE(endpoint_.heard().empty());
}

// A device much faster than real time: its chunks are cut by their length in samples, every chunk
// is transcribed, and the recording stops taking audio at its bound.
TEST_F(RecordingFormats, ARecordingIsBoundedAndCutByItsSampleCount) {
  constexpr std::uint32_t kRate = 8000;
  auto microphones = scripted(SampleFormat::i16, 1, kRate);
  const std::size_t bounded_blocks = std::chrono::seconds(kMaxRecording).count();  // one second each
  microphones->blocks = {raw_block(std::vector<std::int16_t>(kRate, 3000))};
  microphones->deliveries = bounded_blocks + 200;
  microphones->pace = 1ms;
  const auto services = services_with(microphones, 1.0);  // cuts at 110 s of audio
  auto started = start(services);
  ASSERT_TRUE(started.ok()) << started.error();
  std::shared_ptr<NativeAudioSession> session;
  {
    auto sessions = registry_.sessions.lock();
    ASSERT_TRUE(sessions.ok());
    session = (*sessions)->at(started->session_id);
  }
  // Every delivered block is either kept or dropped; a pump that falls behind such a device drops
  // blocks of its own, besides those past the bound.
  ASSERT_TRUE(quorvex::testing::eventually([&] { return *microphones->delivered == bounded_blocks + 200; }, 60s));
  const std::uint64_t dropped = session->pump->dropped_blocks();
  EXPECT_GE(dropped, 200u);
  session.reset();

  auto stopped = stop(services, started->session_id, 120s);
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  const auto heard = endpoint_.heard();
  std::size_t samples = 0;
  for (const auto& chunk : heard) {
    EXPECT_TRUE(chunk.wav_ok);
    EXPECT_LE(chunk.samples.size(), 110u * kRate);
    samples += chunk.samples.size();
  }
  EXPECT_EQ(samples + dropped * kRate, (bounded_blocks + 200) * kRate);
  EXPECT_LE(samples, bounded_blocks * kRate);
  EXPECT_EQ(heard.size(), stopped->last_sequence);
  // In chunks of at most 110 s: 1800 s of audio make at least 17 when the pump kept up.
  EXPECT_GE(heard.size(), (samples + 110u * kRate - 1) / (110u * kRate));
  EXPECT_TRUE(stopped->failed_chunks.empty());
}

TEST_F(RecordingFormats, TwoRecordingsAtOnceKeepTheirOwnAudioAndTexts) {
  auto quiet = scripted(SampleFormat::i16, 1, 16000);
  quiet->blocks.assign(10, raw_block(std::vector<std::int16_t>(800, 6600)));
  auto loud = scripted(SampleFormat::i16, 1, 16000);
  loud->blocks.assign(10, raw_block(std::vector<std::int16_t>(800, -26000)));
  const auto quiet_services = services_with(quiet);
  const auto loud_services = services_with(loud);
  auto first = start(quiet_services);
  auto second = start(loud_services);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_NE(first->session_id, second->session_id);
  EXPECT_EQ(live_sessions(), 2u);
  EXPECT_EQ(threads_named("audio-capture"), 2u);  // one pump each
  ASSERT_TRUE(quorvex::testing::eventually(
      [&] { return pending_samples(first->session_id) > 0 && pending_samples(second->session_id) > 0; }));
  auto loud_stop = stop(loud_services, second->session_id);
  auto quiet_stop = stop(quiet_services, first->session_id);
  ASSERT_TRUE(loud_stop.ok() && quiet_stop.ok());
  EXPECT_EQ(quiet_stop->text, "loud2");
  EXPECT_EQ(loud_stop->text, "loud8");
  EXPECT_EQ(quiet_stop->session_id, first->session_id);
  EXPECT_EQ(threads_named("audio-capture"), 0u);
}

}  // namespace
}  // namespace quorvex::audio::recording_testing
