#pragma once
// Images a user attaches travel with the message when the turn's model takes images; otherwise a vision
// model transcribes them first, in a side call, and the model reads the transcription (or a note that there
// is none) appended to the user's text.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/transfer_loop.h"
#include "llm/llm_usage.h"
#include "llm/provider_retry.h"
#include "records/host_turn_records.h"
#include "runtime/cancellation.h"
#include "runtime/runtime.h"

namespace quorvex::turn {

// The prompt of the transcription side call.
inline constexpr std::string_view kImageTranscriptionPrompt =
    "Transcribe and describe the attached image(s) for a coding agent that cannot see pixels.\n"
    "For each image, cover:\n"
    "1) what the image is (screenshot, UI, diagram, photo, document, etc.)\n"
    "2) visible text/code verbatim when readable\n"
    "3) layout and important UI structure\n"
    "4) anything relevant to debugging or implementing the user request\n"
    "Be concise and factual. Do not invent text that is not visible.\n"
    "If multiple images are attached, label each by its provided name.";

// The vision models tried in turn, and the side call's reply limit.
inline constexpr std::string_view kTranscriptionModels[] = {"deepseek/deepseek-v4-flash-vision-exp",
                                                            "google/gemini-3.8-flash"};
inline constexpr std::uint32_t kTranscriptionMaxTokens = 1200;

// Whether the turn's model receives images itself: only with OpenRouter credentials (a non-blank `byokKey`,
// or provider "openrouter" with a key); then any model on an endpoint, or a model of the built-in
// image-capable list (its aliases mapped to their current ids first; the list compares ignoring ASCII case).
bool is_image_capable_model(const std::optional<records::HostTurnLlmOverlay>& settings);

// The trimmed user text, a blank line and the transcription block; the "unavailable" block with the image
// count when there is no transcription; the text alone when the transcription is blank.
std::string append_image_transcription(std::string_view text, const std::optional<std::string>& transcription,
                                       std::size_t image_count);

struct ImageTranscriptionRequest {
  std::vector<std::string> images;  // the image references, in order
  std::string api_key;              // the side-model key; blank: nothing is sent
  std::string referer;
  std::string thread_id;
  runtime::CancellationToken cancel;
  llm::ProviderRetryPolicy retry;
  std::optional<std::string> openrouter_url;  // none: the configured OpenRouter URL
  http::LoopClient transfers;
};

struct ImageTranscription {
  std::optional<std::string> text;  // trimmed, not empty; none when no model gave one
  llm::LlmUsage usage;              // of the replies that came back
};

// Asks the vision models in turn (each with the shared retry rule) until one answers with text. A stop, a
// missing key or models that fail or answer nothing give no text; the call itself never fails.
runtime::Task<ImageTranscription> transcribe_images(ImageTranscriptionRequest request);

}  // namespace quorvex::turn
