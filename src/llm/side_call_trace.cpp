#include "llm/side_call_trace.h"

#include <cmath>

#include "llm/model_family.h"
#include "records/record_json.h"
#include "support/text.h"
#include "support/time.h"

namespace quorvex::llm {

const records::RecordDescription<ProviderUsageBlock>& describe(records::Tag<ProviderUsageBlock>) {
  using R = ProviderUsageBlock;
  static const auto description = records::RecordDescription<R>("ProviderUsageBlock")
                                      .required("prompt_tokens", &R::prompt_tokens)
                                      .required("completion_tokens", &R::completion_tokens)
                                      .required("total_tokens", &R::total_tokens)
                                      .required("cached_tokens", &R::cached_tokens)
                                      .optional("cost", &R::cost);
  return description;
}

const records::RecordDescription<SideCallTraceMessage>& describe(records::Tag<SideCallTraceMessage>) {
  using R = SideCallTraceMessage;
  static const auto description = records::RecordDescription<R>("SideCallTraceMessage")
                                      .required("role", &R::role)
                                      .required("content", &R::content)
                                      .optional("reasoning", &R::reasoning)
                                      .omit_when_absent()
                                      .optional("reasoning_content", &R::reasoning_content)
                                      .omit_when_absent();
  return description;
}

const records::RecordDescription<SideCallToolFunction>& describe(records::Tag<SideCallToolFunction>) {
  using R = SideCallToolFunction;
  static const auto description = records::RecordDescription<R>("SideCallToolFunction")
                                      .required("name", &R::name)
                                      .optional("description", &R::description)
                                      .omit_when_absent()
                                      .required("parameters", &R::parameters);
  return description;
}

const records::RecordDescription<SideCallTool>& describe(records::Tag<SideCallTool>) {
  using R = SideCallTool;
  static const auto description =
      records::RecordDescription<R>("SideCallTool").required("type", &R::type).required("function", &R::function);
  return description;
}

const records::RecordDescription<ForcedFunction>& describe(records::Tag<ForcedFunction>) {
  using R = ForcedFunction;
  static const auto description = records::RecordDescription<R>("ForcedFunction").required("name", &R::name);
  return description;
}

const records::RecordDescription<ForcedToolChoice>& describe(records::Tag<ForcedToolChoice>) {
  using R = ForcedToolChoice;
  static const auto description = records::RecordDescription<R>("ForcedToolChoice")
                                      .required("type", &R::type)
                                      .required("function", &R::function);
  return description;
}

const records::RecordDescription<SideCallTraceRequest>& describe(records::Tag<SideCallTraceRequest>) {
  using R = SideCallTraceRequest;
  static const auto description = records::RecordDescription<R>("SideCallTraceRequest")
                                      .required("model", &R::model)
                                      .required("messages", &R::messages)
                                      .optional("tools", &R::tools)
                                      .omit_when_absent()
                                      .optional("tool_choice", &R::tool_choice)
                                      .omit_when_absent();
  return description;
}

const records::RecordDescription<SideCallToolCallFunction>& describe(records::Tag<SideCallToolCallFunction>) {
  using R = SideCallToolCallFunction;
  static const auto description = records::RecordDescription<R>("SideCallToolCallFunction")
                                      .required("name", &R::name)
                                      .required("arguments", &R::arguments);
  return description;
}

const records::RecordDescription<SideCallToolCall>& describe(records::Tag<SideCallToolCall>) {
  using R = SideCallToolCall;
  static const auto description = records::RecordDescription<R>("SideCallToolCall")
                                      .required("type", &R::type)
                                      .required("function", &R::function);
  return description;
}

const records::RecordDescription<SideCallTraceResponse>& describe(records::Tag<SideCallTraceResponse>) {
  using R = SideCallTraceResponse;
  static const auto description = records::RecordDescription<R>("SideCallTraceResponse")
                                      .required("model", &R::model)
                                      .required("content", &R::content)
                                      .optional("tool_calls", &R::tool_calls)
                                      .omit_when_absent()
                                      .optional("usage", &R::usage)
                                      .omit_when_absent()
                                      .optional("error", &R::error)
                                      .omit_when_absent();
  return description;
}

const records::RecordDescription<SideCallTrace>& describe(records::Tag<SideCallTrace>) {
  using R = SideCallTrace;
  static const auto description = records::RecordDescription<R>("SideCallTrace")
                                      .required("actor", &R::actor)
                                      .required("sideCall", &R::side_call)
                                      .required("sideCallTitle", &R::side_call_title)
                                      .required("sideCallSchemaName", &R::side_call_schema_name)
                                      .required("mode", &R::mode)
                                      .required("iteration", &R::iteration)
                                      .required("messageCount", &R::message_count)
                                      .required("startedAt", &R::started_at)
                                      .required("createdAt", &R::created_at)
                                      .required("endedAt", &R::ended_at)
                                      .required("requestBody", &R::request_body)
                                      .required("content", &R::content)
                                      .optional("error", &R::error)
                                      .omit_when_absent()
                                      .required("response", &R::response);
  return description;
}

ProviderUsageBlock provider_usage_block(const LlmUsage& usage) {
  ProviderUsageBlock block{usage.prompt_tokens, usage.completion_tokens, usage.total_tokens, usage.cached_tokens,
                           std::nullopt};
  if (std::isfinite(usage.cost)) block.cost = usage.cost;
  return block;
}

Json usage_to_json(const LlmUsage& usage) { return records::to_json_value(provider_usage_block(usage)); }

SideCallTrace side_call_trace_head(std::string_view actor, std::string_view title, std::string_view schema_name,
                                   std::string_view model, std::size_t message_count, std::string_view started_at) {
  SideCallTrace trace;
  trace.actor = std::string(actor);
  trace.side_call_title = std::string(title);
  trace.side_call_schema_name = std::string(schema_name);
  trace.message_count = message_count;
  trace.started_at = std::string(started_at);
  trace.created_at = std::string(started_at);
  trace.ended_at = now_rfc3339();
  trace.request_body.model = std::string(model);
  trace.response.model = std::string(model);
  return trace;
}

std::vector<SideCallTraceMessage> side_call_trace_messages(std::span<const ProviderChatMessage> messages,
                                                           std::string_view model) {
  const ModelFamily family = model_family(model);
  std::vector<SideCallTraceMessage> traced;
  traced.reserve(messages.size());
  for (const ProviderChatMessage& message : messages) {
    SideCallTraceMessage entry{message.role, message.content, std::nullopt, std::nullopt};
    if (message.role == "assistant") {
      std::string reasoning = message.reasoning.value_or("");
      if (family == ModelFamily::DeepSeekGlm) {
        entry.reasoning_content = std::move(reasoning);
      } else if (family == ModelFamily::OpenWeight || family == ModelFamily::OpenAiMuse) {
        entry.reasoning = std::move(reasoning);
      }
    }
    traced.push_back(std::move(entry));
  }
  return traced;
}

SideCallTrace side_call_trace(const SideCallTraceInput& input) {
  SideCallTrace trace = side_call_trace_head("side", input.title, input.schema_name, input.model,
                                             input.messages.size(), input.started_at);
  trace.request_body.messages.reserve(input.messages.size());
  for (const ProviderChatMessage& message : input.messages) {
    trace.request_body.messages.push_back(SideCallTraceMessage{message.role, message.content, {}, {}});
  }
  trace.content = input.response;
  trace.response.content = input.response;
  trace.response.usage = provider_usage_block(input.usage);
  if (input.error && !trim_white_space(*input.error).empty()) {
    trace.error = *input.error;
    trace.response.error = *input.error;
  }
  return trace;
}

Json build_side_call_trace(const SideCallTraceInput& input) { return records::to_json_value(side_call_trace(input)); }

}  // namespace quorvex::llm
