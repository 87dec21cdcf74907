#include "orchestrator/lite/lite_side_calls.h"

#include <functional>
#include <memory>

#include "llm/request_body.h"
#include "llm/stream_chat.h"

namespace quorvex::orchestrator::lite {
namespace {

std::optional<std::string_view> endpoint_of(const llm::RoduzazedLlmSettings& settings) {
  if (!settings.base_url || is_blank(*settings.base_url)) return std::nullopt;
  return std::optional<std::string_view>(*settings.base_url);
}

std::string referer_of(const LiteCallScope& scope) {
  return is_blank(scope.settings.referer) ? scope.provider.referer : scope.settings.referer;
}

// What every streaming attempt sends; the body is built once.
struct StreamingCall {
  Json body;
  std::string api_key;
  std::string model;
  std::string referer;
  std::string title;
  std::string thread_id;
  runtime::CancellationToken halt;
  std::optional<std::string> url;
  tools::ProviderAccess provider;
};

runtime::Task<Result<llm::StreamedCompletion>> streaming_attempt(std::shared_ptr<const StreamingCall> call) {
  llm::StreamChatRequest request;
  request.body = call->body;
  request.api_key = call->api_key;
  request.referer = call->referer;
  request.title = call->title;
  request.thread_id = call->thread_id;
  request.cancel = call->halt;
  request.endpoint = call->url;
  request.openrouter_url = call->provider.openrouter_url;
  request.transfers = call->provider.transfers;
  request.model = call->model;
  co_return co_await llm::openrouter_stream_chat(std::move(request));
}

}  // namespace

llm::StructuredCallInputs lite_structured_inputs(const LiteCallScope& scope,
                                                 std::vector<llm::ProviderChatMessage> messages,
                                                 std::string_view tool_name, Json schema, double temperature) {
  llm::StructuredCallInputs inputs;
  inputs.api_key = trimmed(scope.settings.api_key);
  inputs.model = scope.settings.model;
  inputs.messages = std::move(messages);
  inputs.tool_name = std::string(tool_name);
  inputs.schema = std::move(schema);
  inputs.temperature = temperature;
  if (std::optional<std::string_view> endpoint = endpoint_of(scope.settings)) inputs.endpoint = trimmed(*endpoint);
  inputs.thread_id = trimmed(scope.thread_id);
  inputs.referer = referer_of(scope);
  inputs.title = scope.settings.title;
  inputs.cancel = scope.halt;
  inputs.retry = scope.retry;
  inputs.openrouter_url = scope.provider.openrouter_url;
  inputs.transfers = scope.provider.transfers;
  inputs.attempt_time_limit = scope.attempt_time_limit;
  return inputs;
}

runtime::Task<Result<llm::StreamedCompletion>> run_streaming_tool_call(const LiteCallScope& scope,
                                                                       std::vector<llm::ProviderChatMessage> messages,
                                                                       std::vector<Json> tools, Json tool_choice,
                                                                       double temperature) {
  const std::optional<std::string_view> endpoint = endpoint_of(scope.settings);
  const bool house = llm::uses_house_endpoint(endpoint);
  const llm::ProviderSettings provider = llm::resolve_roduzazed_provider(scope.settings);
  auto call = std::make_shared<StreamingCall>();
  call->body = llm::build_agent_chat_request_body(scope.settings.model, messages, tools, temperature, tool_choice,
                                                  provider.provider_preferences, trimmed(scope.thread_id), house);
  call->api_key = trimmed(scope.settings.api_key);
  call->model = scope.settings.model;
  call->referer = referer_of(scope);
  call->title = scope.settings.title;
  call->thread_id = trimmed(scope.thread_id);
  call->halt = scope.halt;
  call->url = llm::optional_chat_completions_url(endpoint);
  call->provider = scope.provider;
  std::function<runtime::Task<Result<llm::StreamedCompletion>>(int)> attempt =
      [shared = std::shared_ptr<const StreamingCall>(call)](int) { return streaming_attempt(shared); };
  return llm::run_provider_attempts<llm::StreamedCompletion>(scope.halt, scope.retry, std::move(attempt));
}

}  // namespace quorvex::orchestrator::lite
