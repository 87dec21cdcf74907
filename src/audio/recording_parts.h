#pragma once
// The parts of a recording that its capture worker and its chunk jobs share with the session:
// they hold references of their own, so they finish safely after the session has left the
// registry. The locks are never nested.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "audio/chunk_cutter.h"
#include "audio/job_latch.h"
#include "support/named_mutex.h"

namespace quorvex::audio {

struct RecordingParts {
  explicit RecordingParts(Clock::time_point start)
      : capture("native audio capture lock poisoned", NativeAudioCapture(start)) {}

  NamedMutex<NativeAudioCapture> capture;
  JobLatch encode_latch;         // chunk encodings in flight
  JobLatch transcription_latch;  // chunk transcriptions in flight
  NamedMutex<std::map<std::uint32_t, std::string>> transcripts{"native audio transcript lock poisoned"};
  // The last error filed, and every chunk that failed with its own error text.
  NamedMutex<std::optional<std::string>> error{"native audio error lock poisoned"};
  NamedMutex<std::map<std::uint32_t, std::string>> failed_chunks{"native audio error lock poisoned"};
  std::atomic<bool> stopped{false};  // raised by abort only: running jobs then file nothing
};

}  // namespace quorvex::audio
