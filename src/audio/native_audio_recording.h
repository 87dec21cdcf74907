#pragma once
// Starting, aborting and stopping microphone recordings: what the window's three recording
// commands do. A recording is capped at kMaxRecording; what is captured after that is dropped.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/chunk_cutter.h"
#include "audio/chunk_jobs.h"
#include "audio/microphone_input.h"
#include "audio/native_audio_registry.h"
#include "audio/transcription_post.h"
#include "ports/event_sink.h"
#include "records/description.h"
#include "runtime/runtime.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::audio {

inline constexpr std::chrono::minutes kMaxRecording{30};

// What recordings use, fixed at start-up (the application registers it as managed state).
struct NativeAudioServices {
  runtime::Runtime* runtime = nullptr;
  std::shared_ptr<ports::EventSink> events;
  std::shared_ptr<MicrophoneSystem> microphones;
  TranscriptionService transcription;
  ChunkCutRules rules;
};

struct NativeAudioRecordingStarted {
  std::string session_id;
  std::uint32_t sample_rate = 0;
  std::uint16_t channels = 0;
};
const records::RecordDescription<NativeAudioRecordingStarted>& describe(records::Tag<NativeAudioRecordingStarted>);
// {sessionId, sampleRate, channels}, as the description names them.
OrderedJson recording_started_json(const NativeAudioRecordingStarted& started);

// Checks the key ("Paste an OpenRouter key before recording audio.") and the model ("Choose a
// transcription model before recording audio."), opens the default microphone and registers the
// session "native_audio_<uuid v4>". Any failure leaves nothing registered. Blocking (the audio
// system may take a while to open a device): call it on the blocking pool.
Result<NativeAudioRecordingStarted> start_native_audio_recording(const NativeAudioServices& services,
                                                                 NativeAudioRegistry& registry,
                                                                 std::string_view api_key, std::string_view model,
                                                                 const std::optional<std::string>& endpoint);

// Removes the session (none when no session has that id) or fails with the registry lock's name.
Result<std::shared_ptr<NativeAudioSession>> take_native_audio_session(NativeAudioRegistry& registry,
                                                                      const std::string& session_id);

// Raises the session's stop flag and drops it; an unknown id is no error.
Status abort_native_audio_recording(NativeAudioRegistry& registry, const std::string& session_id);
// At exit, before the runtime stops: every live recording is aborted.
void abort_all_native_audio_recordings(NativeAudioRegistry& registry);

// The input stream's error callback: one line on standard error, nothing else changes.
void on_microphone_stream_error(std::string_view error);

struct AudioStopResult {
  std::string session_id;
  std::uint32_t last_sequence = 0;
  std::optional<std::uint32_t> leftover_sequence;
  std::string text;
  std::vector<ChunkFailure> failed_chunks;  // chunks lost to an error, beside a partial text
};
const records::RecordDescription<AudioStopResult>& describe(records::Tag<AudioStopResult>);
// A chunk lost to an error as the stop answer lists it: {sequence, error}.
const records::RecordDescription<ChunkFailure>& describe(records::Tag<ChunkFailure>);
// {sessionId, lastSequence, leftoverSequence, text}, and failedChunks: [{sequence, error}] when pieces
// of the recording could not be transcribed (the text is then what the others said), as the description
// names them.
OrderedJson audio_stop_result_json(const AudioStopResult& result);

// Ends the recording and answers its whole transcript: waits for the chunks cut so far, encodes
// and transcribes the leftover samples itself, joins the texts. "Native audio session not found:
// <id>" for an id that is not recording; "No microphone audio was captured." when nothing was.
runtime::Task<Result<AudioStopResult>> stop_native_audio_recording(const NativeAudioServices& services,
                                                                   NativeAudioRegistry& registry,
                                                                   std::string session_id);

}  // namespace quorvex::audio
