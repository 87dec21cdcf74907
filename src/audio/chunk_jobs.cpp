#include "audio/chunk_jobs.h"

#include <utility>

#include "audio/microphone_wav.h"
#include "runtime/cancellation.h"
#include "support/text.h"

namespace quorvex::audio {

namespace {

constexpr const char* kCouldNotStart = "Could not start microphone chunk encode.";
constexpr const char* kCouldNotEncode = "Could not encode microphone WAV.";

// One hold of one of a recording's latches, released when it goes (or earlier, by release()).
class LatchHold {
 public:
  LatchHold(std::shared_ptr<RecordingParts> parts, JobLatch RecordingParts::*latch)
      : parts_(std::move(parts)), latch_(latch) {
    (parts_.get()->*latch_).hold();
  }
  LatchHold(LatchHold&& other) noexcept : parts_(std::move(other.parts_)), latch_(other.latch_) {}
  LatchHold& operator=(LatchHold&&) = delete;
  LatchHold(const LatchHold&) = delete;
  ~LatchHold() { release(); }

  void release() {
    if (!parts_) return;
    (parts_.get()->*latch_).release();
    parts_.reset();
  }

 private:
  std::shared_ptr<RecordingParts> parts_;
  JobLatch RecordingParts::*latch_;
};

// A chunk from its cut until its task is done. Owned first by the task's factory, then by the
// task's frame: when it goes without the task having begun (the runtime is shut down, or shuts
// down before the task runs), the chunk is filed as lost before the encode latch is released.
struct ChunkJob {
  ChunkJob(const ChunkJobContext& context, CapturedChunk captured)
      : settings(context.settings),
        service(context.service),
        sample_rate(context.sample_rate),
        parts(context.parts),
        chunk(std::move(captured)),
        encoding(context.parts, &RecordingParts::encode_latch) {}
  ChunkJob(const ChunkJob&) = delete;
  ChunkJob& operator=(const ChunkJob&) = delete;
  ~ChunkJob() {
    if (!began && !parts->stopped.load()) set_audio_error(*parts, chunk.sequence, kCouldNotStart);
    // `encoding` is released after this, so the filing is seen by whoever sees the latch at zero.
  }

  TranscriptionSettings settings;
  TranscriptionService service;
  std::uint32_t sample_rate;
  std::shared_ptr<RecordingParts> parts;
  CapturedChunk chunk;
  LatchHold encoding;
  bool began = false;
};

// Cancels the request still on the wire when the task's frame goes early (the runtime shuts down).
struct CancelWhenDone {
  runtime::CancellationToken token;
  CancelWhenDone() = default;
  CancelWhenDone(const CancelWhenDone&) = delete;
  CancelWhenDone& operator=(const CancelWhenDone&) = delete;
  ~CancelWhenDone() { token.cancel(); }
};

runtime::Task<void> run_chunk_job(runtime::Runtime& runtime, std::unique_ptr<ChunkJob> job) {
  job->began = true;
  const std::uint32_t sequence = job->chunk.sequence;
  RecordingParts& parts = *job->parts;

  auto encode = [samples = std::move(job->chunk.samples), rate = job->sample_rate] {
    return finalize_microphone_wav(samples, rate);
  };
  auto wav = co_await runtime.run_blocking(std::move(encode));
  if (parts.stopped.load()) co_return;
  if (!wav.ok()) {
    set_audio_error(parts, sequence, kCouldNotEncode);
    co_return;
  }

  // Counted as a transcription before it stops counting as an encoding: a stop that has seen the
  // encode latch at zero finds every chunk on the transcription latch.
  LatchHold transcribing(job->parts, &RecordingParts::transcription_latch);
  job->encoding.release();

  auto filing = transcribe_chunk(runtime, job->parts, job->service, job->settings, sequence, std::move(wav).value());
  co_await std::move(filing);
}

}  // namespace

runtime::Task<void> transcribe_chunk(runtime::Runtime& runtime, std::shared_ptr<RecordingParts> parts,
                                     TranscriptionService service, TranscriptionSettings settings,
                                     std::uint32_t sequence, std::string wav) {
  CancelWhenDone cancel;
  auto post = [service = std::move(service), settings = std::move(settings), bytes = std::move(wav),
               token = cancel.token] { return post_audio_transcription(service, settings, bytes, token); };
  auto text = co_await runtime.run_blocking(std::move(post));
  if (parts->stopped.load()) co_return;
  if (text.ok()) {
    store_chunk_transcript(*parts, sequence, *text);
  } else {
    set_audio_error(*parts, sequence, text.error());
  }
}

void spawn_chunk_encode(const ChunkJobContext& context, CapturedChunk chunk) {
  if (!context.parts) return;
  auto job = std::make_unique<ChunkJob>(context, std::move(chunk));
  if (context.runtime == nullptr) return;  // the job goes unstarted: filed and released
  runtime::Runtime& runtime = *context.runtime;
  auto start = [&runtime, job = std::move(job)]() mutable { return run_chunk_job(runtime, std::move(job)); };
  runtime.spawn(std::move(start));
}

void set_audio_error(RecordingParts& parts, std::uint32_t sequence, std::string text) {
  if (auto slot = parts.error.lock(); slot.ok()) **slot = text;
  if (auto failed = parts.failed_chunks.lock(); failed.ok()) (**failed)[sequence] = std::move(text);
}

void store_chunk_transcript(RecordingParts& parts, std::uint32_t sequence, std::string_view text) {
  const std::string_view kept = trim_white_space(text);
  if (kept.empty()) return;
  if (auto transcripts = parts.transcripts.lock(); transcripts.ok()) (**transcripts)[sequence] = std::string(kept);
}

Result<std::string> join_chunk_transcripts(RecordingParts& parts) {
  auto transcripts = parts.transcripts.lock();
  if (!transcripts.ok()) return Err(transcripts.error());
  std::string joined;
  for (const auto& [sequence, text] : **transcripts) {
    if (!joined.empty()) joined.push_back(' ');
    joined += text;
  }
  return joined;
}

std::vector<ChunkFailure> failed_chunks(RecordingParts& parts) {
  std::vector<ChunkFailure> failures;
  {
    auto failed = parts.failed_chunks.lock();
    if (!failed.ok()) return {};
    for (const auto& [sequence, error] : **failed) failures.push_back({sequence, error});
  }
  auto transcripts = parts.transcripts.lock();
  if (!transcripts.ok()) return failures;
  std::erase_if(failures, [&](const ChunkFailure& failure) { return (*transcripts)->contains(failure.sequence); });
  return failures;
}

}  // namespace quorvex::audio
