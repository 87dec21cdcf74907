#include "commands/models/side_call_command.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/turn/host_llm_settings.h"
#include "commands/core/respond.h"
#include "commands/core/service_context.h"
#include "http/transfer_loop.h"
#include "llm/llm_usage.h"
#include "llm/provider_settings.h"
#include "llm/request_body.h"
#include "llm/stream_chat.h"
#include "records/record_json.h"
#include "shell/app.h"

namespace quorvex::commands {
namespace {

constexpr const char* kNoRunnableProvider =
    "Connect an OpenRouter key or OpenAI-compatible endpoint and choose a model.";
constexpr const char* kNoMessages = "A model call needs at least one message.";
// As the page's own calls were sent.
constexpr double kSideCallTemperature = 0.3;

// The answer as a value, whose members (and the usage's) are in byte order of their keys.
Json answer_of(const llm::StreamedCompletion& reply) {
  return records::to_json_value(SideCallAnswer{reply.content, reply.reasoning, reply.model, reply.finish_reason, reply.usage});
}

}  // namespace

const records::RecordDescription<SideCallAnswer>& describe(records::Tag<SideCallAnswer>) {
  using R = SideCallAnswer;
  static const auto description = records::RecordDescription<R>("SideCallAnswer")
                                      .required("content", &R::content)
                                      .required("reasoning", &R::reasoning)
                                      .required("model", &R::model)
                                      .required("finishReason", &R::finish_reason)
                                      .required("usage", &R::usage);
  return description;
}

runtime::Task<void> llm_side_call(shell::InvokeCall call, records::LlmSideCallRequest request) {
  const std::optional<records::HostTurnLlmOverlay> settings = turn::normalize_llm_settings(request.llm);
  if (!settings) {
    call.responder.reject_message(kNoRunnableProvider);
    co_return;
  }
  if (request.messages.empty()) {
    call.responder.reject_message(kNoMessages);
    co_return;
  }
  std::vector<llm::ProviderChatMessage> messages;
  messages.reserve(request.messages.size());
  for (const records::LlmSideCallMessage& message : request.messages) {
    messages.push_back(llm::new_chat_message(message.role, message.content));
  }
  const std::string model = settings->model.value_or(std::string());
  const std::optional<std::string_view> endpoint =
      settings->endpoint ? std::optional<std::string_view>(*settings->endpoint) : std::nullopt;
  const bool openrouter_dialect = llm::uses_house_endpoint(endpoint);  // OpenRouter's (no endpoint) or the house's
  Json body = llm::build_agent_chat_request_body(model, messages, {}, kSideCallTemperature, std::nullopt,
                                                 settings->open_router_provider, "", openrouter_dialect);
  if (request.response_format) body["response_format"] = *request.response_format;
  if (request.max_tokens && *request.max_tokens > 0) body["max_tokens"] = *request.max_tokens;

  shell::App& app = *call.app;
  llm::StreamChatRequest chat;
  chat.body = std::move(body);
  chat.api_key = settings->api_key.value_or(std::string());
  chat.model = model;
  chat.endpoint = llm::optional_chat_completions_url(endpoint);
  chat.openrouter_url = app_settings(app).openrouter_url;
  if (auto loop = app.state().try_get<http::TransferLoop>()) chat.transfers = loop->client();
  Result<llm::StreamedCompletion> reply = co_await llm::openrouter_stream_chat(std::move(chat));
  if (!reply.ok()) {
    call.responder.reject_message(reply.error());
    co_return;
  }
  respond_command_result(call, Result<Json>(answer_of(*reply)));
}

}  // namespace quorvex::commands
