#include "audio/portaudio_microphones.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "audio/portaudio_library.h"

namespace quorvex::audio {
namespace {

// The length of one captured block, the spacing of the level events.
constexpr double kBlockSeconds = 0.048;

// PortAudio keeps one process-wide initialisation count and device list, and neither
// Pa_Initialize/Pa_Terminate nor opening and closing streams is safe from two threads at once.
std::mutex& portaudio_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::string portaudio_error(const PortAudioLibrary& portaudio, std::string_view what, PaError error) {
  std::string text(what);
  text += ": ";
  text += portaudio.error_text(error);
  return text;
}

// One reference to the initialised library (opened by the first one); the last one released
// terminates it, after which the next Pa_Initialize reads the device list afresh. Call with the
// PortAudio mutex held.
class PortAudioReference {
 public:
  static Result<PortAudioReference> take() {
    const Result<PortAudioLibrary>& library = portaudio_library();
    if (!library) return Err(library);
    const PaError error = library->initialize();
    if (error != paNoError) return Err(portaudio_error(*library, "PortAudio could not start", error));
    return PortAudioReference(*library);
  }
  PortAudioReference(PortAudioReference&& other) noexcept : api_(std::exchange(other.api_, nullptr)) {}
  PortAudioReference& operator=(PortAudioReference&&) = delete;
  PortAudioReference(const PortAudioReference&) = delete;
  ~PortAudioReference() {
    if (api_ != nullptr) api_->terminate();
  }

  const PortAudioLibrary& api() const { return *api_; }

 private:
  explicit PortAudioReference(const PortAudioLibrary& api) : api_(&api) {}
  const PortAudioLibrary* api_;  // none once moved from
};

std::optional<PaSampleFormat> portaudio_format(SampleFormat format) {
  switch (format) {
    case SampleFormat::f32: return paFloat32;
    case SampleFormat::i16: return paInt16;
    case SampleFormat::i32: return paInt32;
    case SampleFormat::i24: return paInt24;
    case SampleFormat::i8: return paInt8;
    case SampleFormat::u8: return paUInt8;
    case SampleFormat::u16: return std::nullopt;  // PortAudio has no unsigned 16-bit samples
  }
  return std::nullopt;
}

// An open PortAudio input stream. The real-time callback only passes the block on and counts
// what went wrong; a small reporter thread turns those counts into `on_error` calls, so nothing
// on the capture path allocates or blocks.
class PortAudioStream final : public MicrophoneStream {
 public:
  PortAudioStream(PortAudioReference library, unsigned channels, SampleBlockCallback on_samples,
                  StreamErrorCallback on_error)
      : library_(std::move(library)),
        channels_(channels),
        on_samples_(std::move(on_samples)),
        on_error_(std::move(on_error)) {}

  ~PortAudioStream() override {
    if (stream_ != nullptr) {
      closing_.store(true);
      std::lock_guard lock(portaudio_mutex());
      const PortAudioLibrary& portaudio = library_.api();
      // Pa_StopStream returns once the callback has run for the last time.
      if (portaudio.is_stream_stopped(stream_) == 0 && portaudio.stop_stream(stream_) != paNoError) {
        portaudio.abort_stream(stream_);
      }
      portaudio.close_stream(stream_);
    }
    if (reporter_.joinable()) {
      signal_reporter();
      reporter_.join();
    }
    std::lock_guard lock(portaudio_mutex());
    PortAudioReference released = std::move(library_);
  }

  // Opens the stream on the default input device; call with the PortAudio mutex held.
  Status open(const InputConfig& config, PaSampleFormat format) {
    const PortAudioLibrary& portaudio = library_.api();
    const PaDeviceIndex device = portaudio.default_input_device();
    if (device == paNoDevice) return Err("there is no default input device");
    const PaDeviceInfo* info = portaudio.device_info(device);
    if (info == nullptr) return Err("the default input device cannot be asked for its settings");
    PaStreamParameters input{};
    input.device = device;
    input.channelCount = static_cast<int>(config.channels);
    input.sampleFormat = format;
    // One block per level spacing: the device hands over 48 ms of audio at a time, so a level reaches
    // the window every 48 ms while the capture thread wakes no more often than that.
    input.suggestedLatency = kBlockSeconds;
    input.hostApiSpecificStreamInfo = nullptr;
    const auto block_frames = static_cast<unsigned long>(config.sample_rate * kBlockSeconds + 0.5);
    PaStream* stream = nullptr;
    PaError error = portaudio.open_stream(&stream, &input, nullptr, static_cast<double>(config.sample_rate),
                                          block_frames, paNoFlag, &PortAudioStream::on_block, this);
    if (error != paNoError) return Err(portaudio_error(portaudio, "the input stream could not be opened", error));
    stream_ = stream;
    error = portaudio.set_stream_finished_callback(stream_, &PortAudioStream::on_finished);
    if (error != paNoError) return Err(portaudio_error(portaudio, "the input stream could not be watched", error));
    reporter_ = std::thread([this] { report_until_closed(); });
    return {};
  }

  Status start() override {
    std::lock_guard lock(portaudio_mutex());
    const PortAudioLibrary& portaudio = library_.api();
    const PaError error = portaudio.start_stream(stream_);
    if (error != paNoError) return Err(portaudio_error(portaudio, "the input stream could not start", error));
    return {};
  }

 private:
  static int on_block(const void* input, void* /*output*/, unsigned long frames,
                      const PaStreamCallbackTimeInfo* /*time*/, PaStreamCallbackFlags status, void* context) {
    auto* self = static_cast<PortAudioStream*>(context);
    if ((status & paInputOverflow) != 0) {
      self->overflows_.fetch_add(1, std::memory_order_relaxed);
      self->signal_reporter();
    }
    if (input != nullptr && frames > 0) self->on_samples_(input, static_cast<std::size_t>(frames) * self->channels_);
    return paContinue;
  }

  // Runs when the stream becomes inactive: after our own stop, or when the host ended it (the
  // device went away).
  static void on_finished(void* context) {
    auto* self = static_cast<PortAudioStream*>(context);
    if (self->closing_.load()) return;
    self->ended_.store(true);
    self->signal_reporter();
  }

  void signal_reporter() {
    signals_.fetch_add(1, std::memory_order_release);
    signals_.notify_one();
  }

  void report_until_closed() {
    ::pthread_setname_np(::pthread_self(), "audio-errors");
    std::uint32_t seen_signals = 0;
    std::uint64_t reported_overflows = 0;
    bool reported_end = false;
    for (;;) {
      signals_.wait(seen_signals, std::memory_order_acquire);
      seen_signals = signals_.load(std::memory_order_acquire);
      const std::uint64_t overflows = overflows_.load(std::memory_order_relaxed);
      if (overflows != reported_overflows) {
        const std::uint64_t lost = overflows - reported_overflows;
        reported_overflows = overflows;
        on_error_("input overflow: captured audio was lost (" + std::to_string(lost) +
                  (lost == 1 ? " time)" : " times)"));
      }
      if (ended_.load() && !reported_end) {
        reported_end = true;
        on_error_("the input stream ended on its own (the device may have gone away)");
      }
      if (closing_.load()) return;
    }
  }

  PortAudioReference library_;
  const unsigned channels_;
  SampleBlockCallback on_samples_;
  StreamErrorCallback on_error_;
  PaStream* stream_ = nullptr;
  std::thread reporter_;
  std::atomic<bool> closing_{false};
  std::atomic<bool> ended_{false};
  std::atomic<std::uint64_t> overflows_{0};
  std::atomic<std::uint32_t> signals_{0};
};

class PortAudioMicrophones final : public MicrophoneSystem {
 public:
  Result<std::optional<InputConfig>> default_input() override {
    std::lock_guard lock(portaudio_mutex());
    auto library = PortAudioReference::take();
    if (!library) return Err(library);
    const PortAudioLibrary& portaudio = library->api();
    const PaDeviceIndex device = portaudio.default_input_device();
    if (device == paNoDevice) return std::optional<InputConfig>();
    const PaDeviceInfo* info = portaudio.device_info(device);
    if (info == nullptr) return Err("the default input device cannot be asked for its settings");
    if (info->maxInputChannels < 1) return std::optional<InputConfig>();
    InputConfig config;
    // PortAudio converts to the format asked for, so the stream always delivers signed 16-bit.
    config.format = SampleFormat::i16;
    // ALSA plugin devices (the usual "default") report 128 channels; a recording needs at most
    // two, and the plugin mixes to what is asked.
    config.channels = static_cast<std::uint16_t>(std::min(info->maxInputChannels, 2));
    config.sample_rate = static_cast<std::uint32_t>(std::lround(info->defaultSampleRate));
    if (config.sample_rate == 0) return Err("the default input device reports no sample rate");
    return std::optional<InputConfig>(config);
  }

  Result<std::unique_ptr<MicrophoneStream>> build_stream(const InputConfig& config, SampleBlockCallback on_samples,
                                                         StreamErrorCallback on_error) override {
    const std::optional<PaSampleFormat> format = portaudio_format(config.format);
    if (!format) return Err("PortAudio has no unsigned 16-bit sample format");
    if (config.channels < 1 || config.sample_rate == 0) return Err("the input configuration is empty");
    std::unique_lock lock(portaudio_mutex());
    auto library = PortAudioReference::take();
    if (!library) return Err(library);
    auto stream = std::make_unique<PortAudioStream>(std::move(library.value()), config.channels,
                                                    std::move(on_samples), std::move(on_error));
    Status opened = stream->open(config, *format);
    lock.unlock();  // the stream's destructor takes the mutex itself
    if (!opened) return Err(opened);
    return std::unique_ptr<MicrophoneStream>(std::move(stream));
  }
};

}  // namespace

std::unique_ptr<MicrophoneSystem> new_portaudio_microphones() { return std::make_unique<PortAudioMicrophones>(); }

}  // namespace quorvex::audio
