#pragma once
// The audio system as a recording sees it: the default input device's configuration and an input
// stream that calls back with each captured block. The application uses PortAudio
// (portaudio_microphones.h); anything that delivers blocks the same way can stand in.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "audio/mono_samples.h"
#include "support/result.h"

namespace quorvex::audio {

struct InputConfig {
  SampleFormat format = SampleFormat::i16;
  std::uint16_t channels = 1;
  std::uint32_t sample_rate = 0;
};

// Called on the capture thread with one block of interleaved samples in the stream's format
// (`sample_count` values, not frames). It must not block, lock or allocate.
using SampleBlockCallback = std::function<void(const void* samples, std::size_t sample_count)>;
// Called with the text of an error of the live stream.
using StreamErrorCallback = std::function<void(std::string_view error)>;

class MicrophoneStream {
 public:
  // Stops capture; no callback runs once the destructor has returned.
  virtual ~MicrophoneStream() = default;
  virtual Status start() = 0;
};

class MicrophoneSystem {
 public:
  virtual ~MicrophoneSystem() = default;
  // The default input device's default configuration; none when there is no input device; an
  // error text when the device cannot be asked.
  virtual Result<std::optional<InputConfig>> default_input() = 0;
  // A stream of the default input device in that configuration, not yet started.
  virtual Result<std::unique_ptr<MicrophoneStream>> build_stream(const InputConfig& config,
                                                                 SampleBlockCallback on_samples,
                                                                 StreamErrorCallback on_error) = 0;
};

}  // namespace quorvex::audio
