#include "agent/turn/prompt/image_transcription.h"

#include <array>
#include <functional>
#include <memory>
#include <utility>

#include "llm/chat_once.h"
#include "llm/provider_chat_message.h"
#include "llm/request_body.h"
#include "support/text.h"

namespace quorvex::turn {
namespace {

struct ModelAlias {
  std::string_view alias;
  std::string_view current;
};

constexpr std::array<ModelAlias, 9> kModelAliases = {{
    {"qwen/qwen3.8-max", "qwen/qwen3.8-max-0902"},
    {"stealth/ox-alpha", "z-ai/glm-5.3-flash"},
    {"meta/muse-spark-1.2", "meta/muse-spark-1.3"},
    {"meta/muse-spark-1.2-contributor", "meta/muse-spark-1.3-contributor"},
    {"anthropic/claude-opus-5", "anthropic/claude-opus-5.5"},
    {"anthropic/claude-sonnet-5", "anthropic/claude-sonnet-5.5"},
    {"google/gemini-3.6-flash", "google/gemini-3.8-flash"},
    {"google/gemini-3.7-flash", "google/gemini-3.8-flash"},
    {"google/gemini-3.5-flash-lite", "google/gemini-3.8-flash"},
}};

constexpr std::array<std::string_view, 51> kImageCapableModels = {
    "anthropic/claude-haiku-4.5",
    "anthropic/claude-sonnet-5.5",
    "anthropic/claude-sonnet-4.6",
    "anthropic/claude-fable-5",
    "anthropic/claude-fable-5.1",
    "anthropic/claude-opus-5.5",
    "anthropic/claude-opus-4.8",
    "anthropic/claude-opus-4.7",
    "deepseek/deepseek-v4-flash-vision-exp",
    "deepseek/deepseek-v4.1-flash",
    "google/gemma-4-31b-it:free",
    "google/gemma-4-31b-it",
    "google/gemini-3.8-flash",
    "google/gemini-3.1-pro-preview",
    "meta/muse-spark-1.3",
    "meta/muse-spark-1.3-contributor",
    "mistralai/mistral-large-2512",
    "mistralai/ministral-14b-2512",
    "mistralai/mistral-medium-3-5",
    "minimax/minimax-m3",
    "moonshotai/kimi-k3",
    "moonshotai/kimi-k2.7-code",
    "moonshotai/kimi-k2.6",
    "nvidia/nemotron-3-nano-omni-30b-a3b-reasoning:free",
    "openai/gpt-6-astra",
    "openai/gpt-6.1-sol",
    "openai/gpt-6-sol",
    "openai/gpt-6-luna",
    "openai/gpt-5.6-luna",
    "openai/gpt-5.6-terra",
    "openai/gpt-5.6-sol",
    "openai/gpt-5.5",
    "openai/gpt-5.4-pro",
    "openai/gpt-5.4",
    "openai/gpt-5.4-mini",
    "openai/gpt-5.4-nano",
    "qwen/qwen3.5-9b",
    "qwen/qwen3.6-plus",
    "qwen/qwen3.6-35b-a3b",
    "qwen/qwen3.6-27b",
    "qwen/qwen3.7-flash",
    "qwen/qwen3.7-plus",
    "qwen/qwen3.8-flash",
    "qwen/qwen3.8-max-0902",
    "qwen/qwen3.8-27b",
    "thinkingmachines/inkling-small",
    "xiaomi/mimo-v2.5",
    "x-ai/grok-4.5",
    "x-ai/grok-4.6",
    "x-ai/grok-4.7",
    "z-ai/glm-5.3-flash",
};

std::string trimmed_text_or_empty(const std::optional<std::string>& text) { return text ? trimmed(*text) : ""; }

runtime::Task<Result<Json>> transcription_attempt(std::shared_ptr<const ImageTranscriptionRequest> call,
                                                  std::string model) {
  const std::vector<llm::ProviderChatMessage> messages = {
      llm::with_request_list(llm::new_user_message(std::string(kImageTranscriptionPrompt)), call->images)};
  llm::ChatOnceRequest request;
  request.body =
      llm::build_one_shot_request_body(model, messages, 0.1, kTranscriptionMaxTokens, call->thread_id, true);
  request.api_key = call->api_key;
  request.referer = call->referer;
  request.thread_id = call->thread_id;
  request.cancel = call->cancel;
  request.openrouter_url = call->openrouter_url;
  request.transfers = call->transfers;
  co_return co_await llm::openrouter_chat_once(std::move(request));
}

}  // namespace

bool is_image_capable_model(const std::optional<records::HostTurnLlmOverlay>& settings) {
  if (!settings) return false;
  if (trimmed_text_or_empty(settings->byok_key).empty()) {
    const bool openrouter = ascii_lower(trimmed_text_or_empty(settings->provider)) == "openrouter";
    if (!openrouter || trimmed_text_or_empty(settings->api_key).empty()) return false;
  }
  if (!trimmed_text_or_empty(settings->endpoint).empty()) return true;
  std::string model = trimmed_text_or_empty(settings->model);
  for (const ModelAlias& alias : kModelAliases) {
    if (model == alias.alias) {
      model = std::string(alias.current);
      break;
    }
  }
  const std::string lower = ascii_lower(model);
  for (std::string_view capable : kImageCapableModels) {
    if (lower == capable) return true;
  }
  return false;
}

std::string append_image_transcription(std::string_view text, const std::optional<std::string>& transcription,
                                       std::size_t image_count) {
  const std::string_view base = trim_white_space(text);
  std::string block;
  if (transcription) {
    const std::string_view body = trim_white_space(*transcription);
    if (body.empty()) return std::string(base);
    block =
        "[image transcription \u2014 media was transcribed for a non-vision model]\n\n# Attached Image "
        "Transcription\n\n" +
        std::string(body);
  } else {
    block =
        "[image transcription unavailable \u2014 media could not be transcribed for a non-vision model]\n\n"
        "# Attached Image Transcription Unavailable\n\nstatus: unavailable\nreason: transcription_failed\n"
        "image_count: " +
        std::to_string(image_count) +
        "\nThe user attached image(s), but transcription failed. Proceed from the user text and attachment "
        "names only.";
  }
  return base.empty() ? block : std::string(base) + "\n\n" + block;
}

runtime::Task<ImageTranscription> transcribe_images(ImageTranscriptionRequest request) {
  ImageTranscription outcome;
  if (trim_white_space(request.api_key).empty() || request.images.empty()) co_return outcome;
  auto call = std::make_shared<const ImageTranscriptionRequest>(std::move(request));
  static const Json::json_pointer kContent("/choices/0/message/content");
  for (std::string_view model : kTranscriptionModels) {
    if (call->cancel.is_cancelled()) co_return outcome;
    std::function<runtime::Task<Result<Json>>(int)> attempt = [call, model = std::string(model)](int) {
      return transcription_attempt(call, model);
    };
    Result<Json> reply =
        co_await llm::run_provider_attempts<Json>(call->cancel, call->retry, std::move(attempt));
    if (!reply.ok()) {
      if (reply.error() == llm::kStoppedError || call->cancel.is_cancelled()) co_return outcome;
      continue;
    }
    llm::add_llm_usage(outcome.usage, llm::read_llm_usage(*reply));
    if (reply->is_object() && reply->contains(kContent) && reply->at(kContent).is_string()) {
      std::string text = trimmed(reply->at(kContent).get_ref<const std::string&>());
      if (!text.empty()) {
        outcome.text = std::move(text);
        co_return outcome;
      }
    }
  }
  co_return outcome;
}

}  // namespace quorvex::turn
