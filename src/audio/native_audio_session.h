#pragma once
// One live recording: the input stream of the default microphone, the pump behind its callback,
// what it transcribes with and the parts its jobs share. Dropping the session stops capture
// (the stream first, then the pump, which drains what was captured).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "audio/capture_pump.h"
#include "audio/microphone_input.h"
#include "audio/recording_parts.h"
#include "audio/transcription_post.h"
#include "ports/event_sink.h"

namespace quorvex::audio {

struct NativeAudioSession {
  std::string id;
  TranscriptionSettings settings;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 1;
  std::shared_ptr<RecordingParts> parts;
  std::shared_ptr<ports::EventSink> events;  // what the pump sends levels to, kept alive with it
  std::unique_ptr<CapturePump> pump;         // declared before the stream: destroyed after it
  std::unique_ptr<MicrophoneStream> stream;

  // Stops the stream and lets the pump process every block it had (idempotent). Blocking.
  void end_capture();
  ~NativeAudioSession();

 private:
  std::mutex ending_;
};

}  // namespace quorvex::audio
