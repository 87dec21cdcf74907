#include "audio/native_audio_recording.h"

#include <exception>
#include <utility>

#include "audio/microphone_wav.h"
#include "audio/native_audio_session.h"
#include "records/codec.h"
#include "support/diag.h"
#include "support/text.h"
#include "support/uuid.h"

namespace quorvex::audio {
namespace {

constexpr const char* kSessionPrefix = "native_audio_";

std::string new_session_id() { return kSessionPrefix + new_uuid_v4(); }

// Runs a blocking job on the pool; a job that cannot finish gives `failure` and its description.
template <class F>
runtime::Task<Status> run_blocking_step(runtime::Runtime& runtime, F job, std::string failure) {
  std::string error;
  try {
    co_await runtime.run_blocking(std::move(job));
    co_return Status();
  } catch (const std::exception& thrown) {
    error = thrown.what();
  } catch (...) {
    error = "unknown failure";
  }
  co_return Err(failure + error);
}

// The leftover samples as the last chunk: encoded and transcribed here, its text or failure filed.
runtime::Task<Status> transcribe_leftover(const NativeAudioServices& services, std::shared_ptr<NativeAudioSession> session,
                                          CapturedChunk leftover) {
  auto encode = [samples = std::move(leftover.samples), rate = session->sample_rate] {
    return finalize_microphone_wav(samples, rate);
  };
  Result<std::string> wav = co_await services.runtime->run_blocking(std::move(encode));
  if (!wav.ok()) co_return Err(wav);
  if (session->parts->stopped.load()) co_return Status();
  auto filing = transcribe_chunk(*services.runtime, session->parts, services.transcription, session->settings,
                                 leftover.sequence, std::move(wav).value());
  co_await std::move(filing);
  co_return Status();
}

}  // namespace

const records::RecordDescription<NativeAudioRecordingStarted>& describe(records::Tag<NativeAudioRecordingStarted>) {
  using R = NativeAudioRecordingStarted;
  static const auto description = records::RecordDescription<R>("NativeAudioRecordingStarted")
                                      .required("sessionId", &R::session_id)
                                      .required("sampleRate", &R::sample_rate)
                                      .required("channels", &R::channels);
  return description;
}

const records::RecordDescription<ChunkFailure>& describe(records::Tag<ChunkFailure>) {
  using R = ChunkFailure;
  static const auto description =
      records::RecordDescription<R>("ChunkFailure").required("sequence", &R::sequence).required("error", &R::error);
  return description;
}

const records::RecordDescription<AudioStopResult>& describe(records::Tag<AudioStopResult>) {
  using R = AudioStopResult;
  static const auto description = records::RecordDescription<R>("AudioStopResult")
                                      .required("sessionId", &R::session_id)
                                      .required("lastSequence", &R::last_sequence)
                                      .optional("leftoverSequence", &R::leftover_sequence)
                                      .required("text", &R::text)
                                      .defaulted("failedChunks", &R::failed_chunks)
                                      .omit_when_empty();
  return description;
}

OrderedJson recording_started_json(const NativeAudioRecordingStarted& started) {
  OrderedJson out = OrderedJson::object();
  out["sessionId"] = started.session_id;
  out["sampleRate"] = started.sample_rate;
  out["channels"] = started.channels;
  return out;
}

OrderedJson audio_stop_result_json(const AudioStopResult& result) {
  OrderedJson out = OrderedJson::object();
  out["sessionId"] = result.session_id;
  out["lastSequence"] = result.last_sequence;
  out["leftoverSequence"] = result.leftover_sequence ? OrderedJson(*result.leftover_sequence) : OrderedJson(nullptr);
  out["text"] = result.text;
  // Only a partial text names the pieces it lacks: the window shows them above the box.
  if (result.failed_chunks.empty()) return out;
  OrderedJson failed = OrderedJson::array();
  for (const ChunkFailure& failure : result.failed_chunks) {
    OrderedJson entry = OrderedJson::object();
    entry["sequence"] = failure.sequence;
    entry["error"] = failure.error;
    failed.push_back(std::move(entry));
  }
  out["failedChunks"] = std::move(failed);
  return out;
}

void on_microphone_stream_error(std::string_view error) {
  diag::raw("native audio input stream error: " + std::string(error) + "\n");
}

Result<NativeAudioRecordingStarted> start_native_audio_recording(const NativeAudioServices& services,
                                                                 NativeAudioRegistry& registry,
                                                                 std::string_view api_key, std::string_view model,
                                                                 const std::optional<std::string>& endpoint) {
  TranscriptionSettings settings{trimmed(api_key), trimmed(model), endpoint ? trimmed(*endpoint) : std::string()};
  if (settings.api_key.empty()) return Err("Paste an OpenRouter key before recording audio.");
  if (settings.model.empty()) return Err("Choose a transcription model before recording audio.");
  if (!services.microphones) return Err("No microphone input device is available.");

  Result<std::optional<InputConfig>> device = services.microphones->default_input();
  if (!device.ok()) return Err("Could not open the default microphone input: " + device.error());
  if (!device->has_value()) return Err("No microphone input device is available.");
  const InputConfig input = **device;
  if (input.sample_rate == 0) return Err("Could not open the default microphone input: the device has no sample rate");

  const Clock::time_point built_at = Clock::now();
  auto session = std::make_shared<NativeAudioSession>();
  session->parts = std::make_shared<RecordingParts>(built_at);
  session->id = new_session_id();
  session->settings = settings;
  session->sample_rate = input.sample_rate;
  session->channels = input.channels;
  session->events = services.events;

  if (!is_recordable(input.format)) {
    return Err("Unsupported microphone sample format: " + std::string(sample_format_name(input.format)));
  }
  CapturePumpContext pump_context{session->id,
                                  services.events.get(),
                                  ChunkJobContext{services.runtime, session->parts, settings, services.transcription,
                                                  input.sample_rate},
                                  services.rules,
                                  input,
                                  built_at};
  try {
    session->pump = std::make_unique<CapturePump>(std::move(pump_context));
  } catch (const std::exception& error) {
    return Err(std::string("Could not build microphone input stream: ") + error.what());
  }
  CapturePump* pump = session->pump.get();
  auto stream = services.microphones->build_stream(
      input, [pump](const void* samples, std::size_t count) { pump->push(samples, count); },
      [](std::string_view error) { on_microphone_stream_error(error); });
  if (!stream.ok()) return Err("Could not build microphone input stream: " + stream.error());
  session->stream = std::move(stream).value();
  if (Status started = session->stream->start(); !started.ok()) {
    return Err("Could not start microphone recording: " + started.error());
  }

  NativeAudioRecordingStarted result{session->id, input.sample_rate, input.channels};
  auto sessions = registry.sessions.lock();
  if (!sessions.ok()) return Err(sessions);
  (*sessions)->emplace(session->id, std::move(session));
  return result;
}

Result<std::shared_ptr<NativeAudioSession>> take_native_audio_session(NativeAudioRegistry& registry,
                                                                      const std::string& session_id) {
  auto sessions = registry.sessions.lock();
  if (!sessions.ok()) return Err(sessions);
  auto found = (*sessions)->find(session_id);
  if (found == (*sessions)->end()) return std::shared_ptr<NativeAudioSession>();
  std::shared_ptr<NativeAudioSession> session = std::move(found->second);
  (*sessions)->erase(found);
  return session;
}

Status abort_native_audio_recording(NativeAudioRegistry& registry, const std::string& session_id) {
  auto taken = take_native_audio_session(registry, session_id);
  if (!taken.ok()) return Err(taken);
  std::shared_ptr<NativeAudioSession> session = std::move(taken).value();
  if (!session) return {};
  session->parts->stopped.store(true);
  session->end_capture();
  return {};
}

void abort_all_native_audio_recordings(NativeAudioRegistry& registry) {
  std::map<std::string, std::shared_ptr<NativeAudioSession>> live;
  if (auto sessions = registry.sessions.lock(); sessions.ok()) live.swap(**sessions);
  for (auto& [id, session] : live) {
    session->parts->stopped.store(true);
    session->end_capture();
  }
}

runtime::Task<Result<AudioStopResult>> stop_native_audio_recording(const NativeAudioServices& services,
                                                                   NativeAudioRegistry& registry,
                                                                   std::string session_id) {
  auto taken = take_native_audio_session(registry, session_id);
  if (!taken.ok()) co_return Err(taken);
  std::shared_ptr<NativeAudioSession> session = std::move(taken).value();
  if (!session) co_return Err("Native audio session not found: " + session_id);
  runtime::Runtime& runtime = *services.runtime;
  std::shared_ptr<RecordingParts> parts = session->parts;

  // The stream stops and the pump hands on every block it had, so every chunk cut is counted.
  auto end_capture = [session] { session->end_capture(); };
  auto waited = co_await run_blocking_step(runtime, std::move(end_capture), "Native audio encode wait failed: ");
  if (!waited.ok()) co_return Err(waited);
  auto wait_encodes = [parts] { parts->encode_latch.wait(); };
  waited = co_await run_blocking_step(runtime, std::move(wait_encodes), "Native audio encode wait failed: ");
  if (!waited.ok()) co_return Err(waited);

  CapturedChunk leftover;
  {
    auto capture = parts->capture.lock();
    if (!capture.ok()) co_return Err(capture);
    leftover.samples.swap((*capture)->pending);
    leftover.sequence = (*capture)->next_sequence;
  }
  AudioStopResult result;
  result.session_id = session_id;
  if (leftover.samples.empty()) {
    result.last_sequence = leftover.sequence > 0 ? leftover.sequence - 1 : 0;
  } else {
    result.last_sequence = leftover.sequence;
    result.leftover_sequence = leftover.sequence;
    Status filed = co_await transcribe_leftover(services, session, std::move(leftover));
    if (!filed.ok()) co_return Err(filed);
  }

  auto wait_transcriptions = [parts] { parts->transcription_latch.wait(); };
  waited = co_await run_blocking_step(runtime, std::move(wait_transcriptions), "Native audio transcribe wait failed: ");
  if (!waited.ok()) co_return Err(waited);

  Result<std::string> text = join_chunk_transcripts(*parts);
  if (!text.ok()) co_return Err(text);
  result.text = std::move(text).value();
  if (result.text.empty()) {
    std::optional<std::string> error;
    if (auto slot = parts->error.lock(); slot.ok()) error = **slot;
    if (error) co_return Err(*error);
    if (result.last_sequence == 0) co_return Err("No microphone audio was captured.");
  }
  result.failed_chunks = failed_chunks(*parts);
  co_return result;
}

}  // namespace quorvex::audio
