#pragma once
// Between the capture thread and the rest of a recording. The data callback only downmixes the
// block into a preallocated ring (no lock, no allocation, no wait); the pump's own thread
// ("audio-capture") takes the blocks in order and, for each, appends it to the capture state,
// cuts ready chunks and hands them to their jobs, and sends the input level to the windows at
// most every 48 ms. A worker that falls behind never stalls capture: a block that finds the ring
// full is dropped and counted.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "audio/chunk_cutter.h"
#include "audio/chunk_jobs.h"
#include "audio/microphone_input.h"
#include "ports/event_sink.h"
#include "records/description.h"

namespace quorvex::audio {

inline constexpr std::chrono::milliseconds kLevelSpacing{48};
inline constexpr const char* kLevelEvent = "vantor://native-audio-level";

// The payload of a level event: the recording's session and its input level, 0..1.
struct AudioLevelEvent {
  std::string session_id;
  double level = 0;
};
const records::RecordDescription<AudioLevelEvent>& describe(records::Tag<AudioLevelEvent>);

struct CapturePumpContext {
  std::string session_id;
  ports::EventSink* events = nullptr;  // none: no level events
  ChunkJobContext jobs;                // parts, settings, rate, runtime
  ChunkCutRules rules;
  InputConfig input;                   // the stream's format, channels and rate
  Clock::time_point built_at;          // the first level event counts from here
};

class CapturePump {
 public:
  explicit CapturePump(CapturePumpContext context);  // starts the pump's thread
  ~CapturePump();                                    // finish(), then joins
  CapturePump(const CapturePump&) = delete;
  CapturePump& operator=(const CapturePump&) = delete;

  // The data callback's body, for the stream's sample format.
  void push(const void* samples, std::size_t sample_count);
  // After the stream has stopped: processes every block pushed so far, then ends the thread.
  void finish();

  std::uint64_t dropped_blocks() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvex::audio
