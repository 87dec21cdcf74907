// Recordings through the real PortAudio ALSA host, from a file-backed microphone that plays
// speech made by espeak-ng at real-time pace, transcribed by a local endpoint. The chunk cuts are
// shortened (a factor on the minute and the 110 s); the 400 ms pause stays as it is.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "audio/portaudio_microphones.h"
#include "recording_fixture.h"
#include "testing/env_guard.h"
#include "testing/file_microphone.h"
#include "testing/temp_dir.h"

namespace quorvex::audio::recording_testing {
namespace {

using namespace std::chrono_literals;
using quorvex::testing::FileMicrophone;
using quorvex::testing::HeardChunk;
using quorvex::testing::TranscriptionReply;
using quorvex::testing::spoken_samples_at;

class NativeAudioRecording : public RecordingFixture {
 protected:
  explicit NativeAudioRecording(unsigned channels = 1) : microphone_(channels) {
    env_.set("ALSA_CONFIG_PATH", microphone_.alsa_config_path());
  }

  NativeAudioServices real_services(double scale) {
    return services_with(std::shared_ptr<MicrophoneSystem>(new_portaudio_microphones()), scale);
  }

  // Three utterances at rising volumes (heard as loud2, loud5 and loud8) a second apart; true once
  // the device has played them.
  bool speak_three_utterances() {
    microphone_.feed(spoken_samples_at("one two three four", 0.2));
    microphone_.feed_silence(1000ms);
    microphone_.feed(spoken_samples_at("five six seven eight", 0.5));
    microphone_.feed_silence(1000ms);
    microphone_.feed(spoken_samples_at("nine ten eleven twelve", 0.8));
    return microphone_.wait_until_played();
  }

  quorvex::testing::EnvGuard env_;
  FileMicrophone microphone_;
};

// Three utterances, each at its own volume, with a second of silence between them: each lands in a
// chunk of its own, the last one left over at the stop, and the texts come back in order.
TEST_F(NativeAudioRecording, SpeechWithPausesIsCutAtThePausesAndJoinedInOrder) {
  const auto services = real_services(0.03);  // a pause cut from 1.8 s of chunk, a forced one at 3.3 s
  auto started = start(services);
  ASSERT_TRUE(started.ok()) << started.error();
  ASSERT_TRUE(speak_three_utterances());

  auto stopped = stop(services, started->session_id);
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  EXPECT_EQ(stopped->session_id, started->session_id);
  EXPECT_EQ(stopped->text, "loud2 loud5 loud8");
  EXPECT_EQ(stopped->last_sequence, 3u);
  EXPECT_EQ(stopped->leftover_sequence, std::optional<std::uint32_t>(3));
  EXPECT_TRUE(stopped->failed_chunks.empty());
  for (const HeardChunk& chunk : endpoint_.heard()) {
    EXPECT_TRUE(chunk.wav_ok);
    EXPECT_EQ(chunk.sample_rate, started->sample_rate);
  }
  EXPECT_EQ(audio_stop_result_json(*stopped).dump(),
            R"({"sessionId":")" + started->session_id +
                R"(","lastSequence":3,"leftoverSequence":3,"text":"loud2 loud5 loud8"})");
}

// Silence only: cut at the forced length all the same, every chunk sent, nothing heard: an empty
// text, which is no error once something was captured.
TEST_F(NativeAudioRecording, SilenceIsCutAtTheForcedLengthAndAnswersAnEmptyText) {
  endpoint_.set_reply([](const HeardChunk& chunk) {
    const std::string word = quorvex::testing::loudness_word(chunk.samples);
    return TranscriptionReply{200, quorvex::testing::transcript_reply(word == "loud0" ? " " : word)};
  });
  const auto services = real_services(0.01);  // forced at 1.1 s
  auto started = start(services);
  ASSERT_TRUE(started.ok()) << started.error();
  microphone_.feed_silence(2600ms);
  ASSERT_TRUE(microphone_.wait_until_played());
  auto stopped = stop(services, started->session_id);
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  EXPECT_EQ(stopped->text, "");
  EXPECT_GE(stopped->last_sequence, 2u);
  EXPECT_EQ(endpoint_.heard().size(), stopped->last_sequence);
}

// One sound without a pause is cut at the forced length, never later by more than a block.
TEST_F(NativeAudioRecording, AnUtteranceWithoutPauseIsForcedAtTheMaximum) {
  const auto services = real_services(0.01);
  auto started = start(services);
  ASSERT_TRUE(started.ok()) << started.error();
  microphone_.feed_tone(3500ms, 440, 0.5);
  ASSERT_TRUE(microphone_.wait_until_played());
  auto stopped = stop(services, started->session_id);
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  const auto heard = endpoint_.heard();
  ASSERT_GE(heard.size(), 3u);
  // Cut by the clock at the first block after 1.1 s (or by the count at 1.1 s of samples).
  const std::size_t forced = started->sample_rate * 11 / 10;
  for (std::size_t n = 0; n + 1 < heard.size(); ++n) {
    EXPECT_LE(heard[n].samples.size(), forced + started->sample_rate / 5) << n;
    EXPECT_GE(heard[n].samples.size(), forced * 8 / 10) << n;
  }
  EXPECT_EQ(stopped->last_sequence, heard.size());
}

// The device goes away mid-recording: the stop still answers with what was heard, and what the
// gone device delivers meanwhile is cut into chunks instead of growing one buffer.
TEST_F(NativeAudioRecording, TheDeviceGoingAwayMidRecordingStillStops) {
  const auto services = real_services(0.1);  // forced at 11 s of audio
  auto started = start(services);
  ASSERT_TRUE(started.ok()) << started.error();
  microphone_.feed(spoken_samples_at("hello there", 0.6));
  microphone_.close();
  ASSERT_TRUE(microphone_.wait_until_played());
  std::this_thread::sleep_for(1s);
  EXPECT_LE(pending_samples(started->session_id), started->sample_rate * 12);
  auto stopped = stop(services, started->session_id);
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  EXPECT_EQ(stopped->text.rfind("loud", 0), 0u) << stopped->text;
  EXPECT_NE(stopped->text.rfind("loud0", 0), 0u) << stopped->text;
}

TEST_F(NativeAudioRecording, EveryChunkFailingAnswersTheEndpointsError) {
  endpoint_.set_reply([](const HeardChunk&) {
    return TranscriptionReply{401, R"({"error":{"message":"No auth credentials found","code":401}})"};
  });
  const auto services = real_services(0.01);
  auto started = start(services);
  ASSERT_TRUE(started.ok()) << started.error();
  microphone_.feed(spoken_samples_at("one two three", 0.5));
  microphone_.feed_silence(1500ms);
  ASSERT_TRUE(microphone_.wait_until_played());
  auto stopped = stop(services, started->session_id);
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), "No auth credentials found");
  EXPECT_GE(endpoint_.heard().size(), 2u);
}

TEST_F(NativeAudioRecording, OneChunkFailingLeavesTheOthersTextAndNamesTheFailedChunk) {
  endpoint_.set_reply([](const HeardChunk& chunk) {
    const std::string word = quorvex::testing::loudness_word(chunk.samples);
    if (word == "loud5") return TranscriptionReply{500, R"({"message":"upstream busy"})"};
    return TranscriptionReply{200, quorvex::testing::transcript_reply(word)};
  });
  const auto services = real_services(0.03);
  auto started = start(services);
  ASSERT_TRUE(started.ok()) << started.error();
  ASSERT_TRUE(speak_three_utterances());
  auto stopped = stop(services, started->session_id);
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  EXPECT_EQ(stopped->text, "loud2 loud8");
  ASSERT_EQ(stopped->failed_chunks.size(), 1u);
  EXPECT_EQ(stopped->failed_chunks[0].sequence, 2u);
  EXPECT_EQ(stopped->failed_chunks[0].error, "upstream busy");
  EXPECT_EQ(audio_stop_result_json(*stopped).dump(),
            R"({"sessionId":")" + started->session_id +
                R"(","lastSequence":3,"leftoverSequence":3,"text":"loud2 loud8",)"
                R"("failedChunks":[{"sequence":2,"error":"upstream busy"}]})");
}

// Levels come while the recording runs, never closer than 48 ms of audio, and none after an abort;
// no event carries the key.
TEST_F(NativeAudioRecording, LevelsArePacedAndEndWithAnAbort) {
  const auto services = real_services(0.01);
  const auto began = std::chrono::steady_clock::now();
  auto started = start(services, "sk-or-secret-4242");
  ASSERT_TRUE(started.ok()) << started.error();
  microphone_.feed(spoken_samples_at("testing the levels of this microphone", 0.7));
  ASSERT_TRUE(microphone_.wait_until_played());
  ASSERT_TRUE(quorvex::testing::eventually([&] { return events_->levels_of(started->session_id).size() >= 5; }));
  ASSERT_TRUE(abort_native_audio_recording(registry_, started->session_id).ok());
  const auto aborted = std::chrono::steady_clock::now();
  const auto levels = events_->levels_of(started->session_id);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(events_->levels_of(started->session_id).size(), levels.size());

  const auto recorded = std::chrono::duration_cast<std::chrono::milliseconds>(aborted - began);
  EXPECT_LE(levels.size(), static_cast<std::size_t>(recorded / kLevelSpacing) + 1);
  bool heard_voice = false;
  for (const TimedEvent& level : levels) {
    ASSERT_TRUE(level.payload.contains("level"));
    const float value = level.payload["level"].get<float>();
    EXPECT_GE(value, 0.0F);
    EXPECT_LE(value, 1.0F);
    heard_voice = heard_voice || value > 0.5F;
  }
  EXPECT_TRUE(heard_voice);
  for (const TimedEvent& event : events_->events()) {
    EXPECT_EQ(event.payload.dump().find("sk-or-secret"), std::string::npos) << event.name;
  }
  // The aborted recording's chunks file nothing and the session is gone.
  auto after = stop(services, started->session_id);
  ASSERT_FALSE(after.ok());
  EXPECT_EQ(after.error(), "Native audio session not found: " + started->session_id);
}

class StereoRecording : public NativeAudioRecording {
 protected:
  StereoRecording() : NativeAudioRecording(2) {}
};

TEST_F(StereoRecording, TheDevicesChannelCountIsReportedAndChunksAreMono) {
  const auto services = real_services(0.01);
  auto started = start(services);
  ASSERT_TRUE(started.ok()) << started.error();
  EXPECT_EQ(started->channels, 2);
  microphone_.feed(spoken_samples_at("stereo", 0.4));
  microphone_.feed_silence(200ms);
  ASSERT_TRUE(microphone_.wait_until_played());
  auto stopped = stop(services, started->session_id);
  ASSERT_TRUE(stopped.ok()) << stopped.error();
  EXPECT_NE(stopped->text.find("loud4"), std::string::npos) << stopped->text;
}

TEST(NativeAudioWithoutMicrophone, StartSaysThereIsNoInputDevice) {
  quorvex::testing::TempDir folder;
  quorvex::testing::EnvGuard env;
  env.set("ALSA_CONFIG_PATH", quorvex::testing::no_microphone_alsa_config(folder.path()));
  runtime::Runtime runtime;
  NativeAudioServices services;
  services.runtime = &runtime;
  services.microphones = std::shared_ptr<MicrophoneSystem>(new_portaudio_microphones());
  NativeAudioRegistry registry;
  auto started = start_native_audio_recording(services, registry, "sk-1", "whisper-1", std::nullopt);
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error(), "No microphone input device is available.");
  auto sessions = registry.sessions.lock();
  ASSERT_TRUE(sessions.ok());
  EXPECT_TRUE((*sessions)->empty());
  runtime.shutdown();
}

}  // namespace
}  // namespace quorvex::audio::recording_testing
