#pragma once
// One WAV chunk turned into text by the transcription endpoint: OpenRouter's
// /api/v1/audio/transcriptions by default, or the recording's own endpoint used unchanged. The
// user's key travels only in the Authorization header and never appears in a failure text.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/cancellation.h"
#include "support/result.h"

namespace quorvex::audio {

// What a recording transcribes with, each trimmed when the recording starts; an empty endpoint
// means the default one.
struct TranscriptionSettings {
  std::string api_key;
  std::string model;
  std::string endpoint;
};

// Where the default endpoint is and what the requests say about the application; fixed at start-up.
struct TranscriptionService {
  std::string default_url;  // the full address of the default endpoint
  std::string referer;      // HTTP-Referer: the maker's web site
};

inline constexpr std::chrono::seconds kTranscriptionTimeout{120};

// OpenRouter's transcription address on the host of its chat-completions address: the
// "/chat/completions" suffix becomes "/audio/transcriptions" (an address without that suffix gets
// "/audio/transcriptions" appended after its last "/v1", else at its end).
std::string default_transcription_url(std::string_view openrouter_chat_completions_url);

// Blocking: call it on the blocking pool. The trimmed text (empty for an empty WAV, which sends
// nothing, and for a 2xx reply without text), or one of the failure texts: "Transcription request
// failed: …", "Transcription response was not JSON: …", the reply's error.message or message, or
// "Transcription failed with <code> <reason>.". Nothing is retried; redirects are not followed.
Result<std::string> post_audio_transcription(const TranscriptionService& service, const TranscriptionSettings& settings,
                                             std::string_view wav,
                                             std::optional<runtime::CancellationToken> cancel = std::nullopt);

}  // namespace quorvex::audio
