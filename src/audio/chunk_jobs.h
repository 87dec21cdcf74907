#pragma once
// A chunk's road once it is cut: encoded as WAV, transcribed, its text or error filed under its
// sequence number. Each chunk runs as a task of the runtime whose encoding and request run on the
// blocking pool; the two latches count it so that the stop can wait for every chunk.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audio/chunk_cutter.h"
#include "audio/recording_parts.h"
#include "audio/transcription_post.h"
#include "runtime/runtime.h"
#include "support/result.h"

namespace quorvex::audio {

struct ChunkJobContext {
  runtime::Runtime* runtime = nullptr;
  std::shared_ptr<RecordingParts> parts;
  TranscriptionSettings settings;
  TranscriptionService service;
  std::uint32_t sample_rate = 0;
};

// Holds the encode latch and starts the chunk's task. The task encodes the samples (a failure
// files "Could not encode microphone WAV."); unless the recording was aborted it holds the
// transcription latch before it releases the encode latch, posts the WAV, files the text or the
// failure, and releases the transcription latch. Latches are released in every case, also when
// the runtime is shutting down ("Could not start microphone chunk encode." is filed when the task
// cannot start).
void spawn_chunk_encode(const ChunkJobContext& context, CapturedChunk chunk);

// Posts one chunk's WAV (on the blocking pool) and files its text or failure under its number;
// nothing is filed once the recording was aborted. A request still on the wire when the awaiting
// task goes early (the runtime shuts down) is cancelled. The cut chunks' tasks and the stop's last
// chunk both end this way.
runtime::Task<void> transcribe_chunk(runtime::Runtime& runtime, std::shared_ptr<RecordingParts> parts,
                                     TranscriptionService service, TranscriptionSettings settings,
                                     std::uint32_t sequence, std::string wav);

// Files a chunk's failure: the error slot takes the text (the last one wins) and the chunk is
// listed among the failed ones. A poisoned lock drops it.
void set_audio_error(RecordingParts& parts, std::uint32_t sequence, std::string text);
// Files a chunk's text, trimmed; an empty text is not filed. A later text of the same number
// replaces the earlier one.
void store_chunk_transcript(RecordingParts& parts, std::uint32_t sequence, std::string_view text);
// The filed texts in sequence order, joined with one blank; "native audio transcript lock
// poisoned" when that lock is poisoned.
Result<std::string> join_chunk_transcripts(RecordingParts& parts);

struct ChunkFailure {
  std::uint32_t sequence = 0;
  std::string error;
};
// The chunks that failed and have no text, in sequence order (none when the lock is poisoned).
std::vector<ChunkFailure> failed_chunks(RecordingParts& parts);

}  // namespace quorvex::audio
