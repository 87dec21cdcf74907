// The window's recording commands through the headless test host: the host's PortAudio opens the
// file-backed microphone its ALSA configuration names, its chunk cuts are shortened by
// QUORVEX_AUDIO_TIME_SCALE, and its transcriptions go to the local endpoint on the OpenRouter
// address QUORVEX_OPENROUTER_URL moves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "testing/file_microphone.h"
#include "testing/host_test.h"
#include "testing/transcription_server.h"
#include "audio/capture_pump.h"
#include "records/record_json.h"

namespace quorvex::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kLevelEventName = "vantor://native-audio-level";

class NativeAudioHost : public HostTest {
 protected:
  TestHostOptions host_options() const override {
    TestHostOptions options = HostTest::host_options();
    options.env["ALSA_CONFIG_PATH"] = microphone_.alsa_config_path();
    options.env["QUORVEX_AUDIO_TIME_SCALE"] = "0.03";
    options.env["QUORVEX_OPENROUTER_URL"] = endpoint_.chat_completions_url();
    options.wait = 60s;
    return options;
  }

  TranscriptionServer endpoint_;
  FileMicrophone microphone_;
};

TEST_F(NativeAudioHost, ARecordingIsTranscribedChunkByChunkAndAnsweredWhole) {
  TestHostProcess& host = this->host();
  const Json started = answer_value(
      host.call("vantor_native_audio_start_recording", Json{{"apiKey", " sk-host-secret-77 "}, {"model", "whisper-1"}}));
  ASSERT_TRUE(started.is_object()) << started.dump();
  const std::string id = started["sessionId"].get<std::string>();
  EXPECT_EQ(id.rfind("native_audio_", 0), 0u);
  EXPECT_GE(started["channels"].get<int>(), 1);
  EXPECT_GT(started["sampleRate"].get<std::uint32_t>(), 0u);

  microphone_.feed(spoken_samples_at("one two three four", 0.3));
  microphone_.feed_silence(1000ms);
  microphone_.feed(spoken_samples_at("five six seven eight", 0.7));
  ASSERT_TRUE(microphone_.wait_until_played());

  const Json stopped = answer_value(host.call("vantor_native_audio_stop_recording", Json{{"sessionId", id}}));
  EXPECT_EQ(stopped, (Json{{"sessionId", id},
                           {"lastSequence", 2},
                           {"leftoverSequence", 2},
                           {"text", "loud3 loud7"}}));

  const auto heard = endpoint_.heard();
  ASSERT_EQ(heard.size(), 2u);
  for (const HeardChunk& chunk : heard) {
    EXPECT_EQ(chunk.authorization, "Bearer sk-host-secret-77");
    EXPECT_EQ(chunk.model, "whisper-1");
    EXPECT_TRUE(chunk.wav_ok);
  }
  std::size_t levels = 0;
  for (const Json& event : host.events()) {
    EXPECT_EQ(event.dump().find("sk-host-secret"), std::string::npos) << event.dump();
    if (event.value("event", "") != kLevelEventName) continue;
    ++levels;
    EXPECT_EQ(event["payload"]["sessionId"], id);
    EXPECT_TRUE(event["payload"]["level"].is_number());
    // The page's record of a level reads it and writes it back as it is.
    const Result<audio::AudioLevelEvent> read = records::read_from_value<audio::AudioLevelEvent>(event["payload"]);
    EXPECT_TRUE(read.ok() && records::to_json_value(*read) == event["payload"]) << event["payload"].dump();
  }
  EXPECT_GT(levels, 10u);

  auto exit = host.close_and_wait();
  EXPECT_EQ(exit.exit_code, 0) << exit.err;
  EXPECT_EQ(exit.err.find("sk-host-secret"), std::string::npos);
}

TEST_F(NativeAudioHost, RefusalsAndEndedSessionsAreAnswered) {
  TestHostProcess& host = this->host();
  EXPECT_EQ(answer_error(host.call("vantor_native_audio_start_recording", Json{{"apiKey", "  "}, {"model", "m"}})),
            "Paste an OpenRouter key before recording audio.");
  EXPECT_EQ(answer_error(host.call("vantor_native_audio_start_recording", Json{{"apiKey", "k"}, {"model", ""}})),
            "Choose a transcription model before recording audio.");
  EXPECT_EQ(answer_error(host.call("vantor_native_audio_claim_chunk", Json{{"sessionId", "s"}, {"sequence", 1}})),
            "Native audio chunks are transcribed by the host.");
  EXPECT_TRUE(answer_value(host.call("vantor_native_audio_abort_recording", Json{{"sessionId", "nobody"}})).is_null());

  const Json started = answer_value(
      host.call("vantor_native_audio_start_recording",
                Json{{"apiKey", "k"}, {"model", "m"}, {"endpoint", nullptr}}));
  ASSERT_TRUE(started.is_object()) << started.dump();
  const std::string id = started["sessionId"].get<std::string>();
  microphone_.feed(spoken_samples_at("gone", 0.5));
  ASSERT_TRUE(microphone_.wait_until_played());
  EXPECT_TRUE(answer_value(host.call("vantor_native_audio_abort_recording", Json{{"sessionId", id}})).is_null());
  EXPECT_EQ(answer_error(host.call("vantor_native_audio_stop_recording", Json{{"sessionId", id}})),
            "Native audio session not found: " + id);
  EXPECT_TRUE(endpoint_.heard().empty());
  EXPECT_EQ(host.close_and_wait().exit_code, 0);
}

}  // namespace
}  // namespace quorvex::testing
