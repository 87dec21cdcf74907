#pragma once
// What the in-process recording tests share: a runtime, an event sink that keeps every event with
// the moment it came, a local transcription endpoint, and the recorder's services around a
// microphone system the test chooses (the real PortAudio one, or a scripted stand-in for device
// formats no real device offers here).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "audio/microphone_input.h"
#include "audio/native_audio_recording.h"
#include "ports/event_sink.h"
#include "audio/native_audio_session.h"
#include "runtime/runtime.h"
#include "support/maker_site.h"
#include "testing/eventually.h"
#include "testing/transcription_server.h"

namespace quorvex::audio::recording_testing {

struct TimedEvent {
  std::chrono::steady_clock::time_point at;
  std::string name;
  Json payload;
};

class TimedEvents : public ports::EventSink {
 public:
  Status emit(const std::string& event, const Json& payload) override {
    std::lock_guard lock(mutex_);
    events_.push_back(TimedEvent{std::chrono::steady_clock::now(), event, payload});
    return {};
  }
  Status emit_to(const std::string&, const std::string& event, const Json& payload) override {
    return emit(event, payload);
  }
  std::vector<TimedEvent> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // The level events of one session.
  std::vector<TimedEvent> levels_of(const std::string& session_id) {
    std::vector<TimedEvent> out;
    for (auto& event : events()) {
      if (event.name == kLevelEvent && event.payload.value("sessionId", "") == session_id) out.push_back(event);
    }
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<TimedEvent> events_;
};

// A microphone system of the test's own: the default input it is given, and streams whose capture
// thread delivers the given blocks (interleaved, in the configured format) one every `pace`.
class ScriptedMicrophones : public MicrophoneSystem {
 public:
  Result<std::optional<InputConfig>> default_input() override { return config; }
  Result<std::unique_ptr<MicrophoneStream>> build_stream(const InputConfig&, SampleBlockCallback on_samples,
                                                         StreamErrorCallback) override;

  std::optional<InputConfig> config;
  std::vector<std::string> blocks;  // raw bytes of each block, delivered in turn
  std::size_t deliveries = 0;       // how many blocks in all (the list repeats); 0: the list once
  std::chrono::milliseconds pace{10};
  std::size_t sample_size = 2;
  // How many blocks the streams have delivered so far.
  std::shared_ptr<std::atomic<std::size_t>> delivered = std::make_shared<std::atomic<std::size_t>>(0);
};

// Delivers its blocks from a thread of its own, as a capture thread would; stops when dropped.
class ScriptedStream : public MicrophoneStream {
 public:
  ScriptedStream(std::vector<std::string> blocks, std::size_t deliveries, std::chrono::milliseconds pace,
                 std::size_t sample_size, SampleBlockCallback on_samples,
                 std::shared_ptr<std::atomic<std::size_t>> delivered)
      : blocks_(std::move(blocks)),
        deliveries_(deliveries == 0 ? blocks_.size() : deliveries),
        pace_(pace),
        sample_size_(sample_size),
        on_samples_(std::move(on_samples)),
        delivered_(std::move(delivered)) {}
  ~ScriptedStream() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }
  Status start() override {
    thread_ = std::thread([this] {
      for (std::size_t n = 0; n < deliveries_ && !blocks_.empty(); ++n) {
        std::unique_lock lock(mutex_);
        if (wake_.wait_for(lock, pace_, [this] { return stopping_; })) return;
        lock.unlock();
        const std::string& block = blocks_[n % blocks_.size()];
        on_samples_(block.data(), block.size() / sample_size_);
        delivered_->fetch_add(1);
      }
    });
    return {};
  }

 private:
  std::vector<std::string> blocks_;
  std::size_t deliveries_;
  std::chrono::milliseconds pace_;
  std::size_t sample_size_;
  SampleBlockCallback on_samples_;
  std::shared_ptr<std::atomic<std::size_t>> delivered_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

inline Result<std::unique_ptr<MicrophoneStream>> ScriptedMicrophones::build_stream(const InputConfig&,
                                                                                    SampleBlockCallback on_samples,
                                                                                    StreamErrorCallback) {
  return std::unique_ptr<MicrophoneStream>(std::make_unique<ScriptedStream>(blocks, deliveries, pace, sample_size, std::move(on_samples), delivered));
}

inline runtime::Task<void> stop_into(const NativeAudioServices* services, NativeAudioRegistry* registry,
                                     std::string id, std::shared_ptr<std::promise<Result<AudioStopResult>>> done) {
  done->set_value(co_await stop_native_audio_recording(*services, *registry, std::move(id)));
}

class RecordingFixture : public ::testing::Test {
 protected:
  RecordingFixture() : events_(std::make_shared<TimedEvents>()) {}
  ~RecordingFixture() override {
    abort_all_native_audio_recordings(registry_);
    runtime_.shutdown();
  }

  // Rules of a hundredth: a pause cut after 0.6 s of chunk, a forced cut at 1.1 s.
  NativeAudioServices services_with(std::shared_ptr<MicrophoneSystem> microphones, double scale = 0.01) {
    NativeAudioServices services;
    services.runtime = &runtime_;
    services.events = events_;
    services.microphones = std::move(microphones);
    services.transcription = TranscriptionService{endpoint_.url(), std::string(kMakerSiteAddress)};
    services.rules = ChunkCutRules{}.scaled(scale);
    return services;
  }

  Result<NativeAudioRecordingStarted> start(const NativeAudioServices& services, std::string key = "sk-test-key",
                                            std::string model = "whisper-1",
                                            std::optional<std::string> endpoint = std::nullopt) {
    return start_native_audio_recording(services, registry_, key, model, endpoint);
  }

  // The stop's answer; fails the test when it does not come within the bound.
  Result<AudioStopResult> stop(const NativeAudioServices& services, const std::string& id,
                               std::chrono::seconds bound = std::chrono::seconds(60)) {
    auto done = std::make_shared<std::promise<Result<AudioStopResult>>>();
    auto answer = done->get_future();
    runtime_.spawn([services = &services, registry = &registry_, id, done] { return stop_into(services, registry, id, done); });
    if (answer.wait_for(bound) != std::future_status::ready) {
      ADD_FAILURE() << "the stop did not answer";
      return Err("no answer");
    }
    return answer.get();
  }

  // The samples a live session holds for its next chunk (0 when it is not live).
  std::size_t pending_samples(const std::string& id) {
    std::shared_ptr<NativeAudioSession> session;
    if (auto sessions = registry_.sessions.lock(); sessions.ok()) {
      auto found = (*sessions)->find(id);
      if (found != (*sessions)->end()) session = found->second;
    }
    if (!session) return 0;
    auto capture = session->parts->capture.lock();
    return capture.ok() ? (*capture)->pending.size() : 0;
  }

  std::size_t live_sessions() {
    auto sessions = registry_.sessions.lock();
    return sessions.ok() ? (*sessions)->size() : 0;
  }

  runtime::Runtime runtime_;
  std::shared_ptr<TimedEvents> events_;
  quorvex::testing::TranscriptionServer endpoint_;
  NativeAudioRegistry registry_;
};

}  // namespace quorvex::audio::recording_testing
