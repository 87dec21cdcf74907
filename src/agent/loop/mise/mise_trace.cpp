#include "agent/loop/mise/mise_trace.h"

#include <optional>
#include <utility>

#include "agent/loop/mise/mise_prompt.h"
#include "llm/provider_message_list.h"
#include "llm/side_call_trace.h"
#include "records/description.h"
#include "records/record_json.h"
#include "support/time.h"

namespace quorvex::host_turn {
namespace {

MiseRequestBody mise_request_body(std::string_view model, const std::vector<llm::ProviderChatMessage>& messages,
                                  const Json& tools) {
  return MiseRequestBody{std::string(model), llm::provider_messages_with_cache_control(messages, model), tools,
                         build_mise_tool_choice()};
}

MiseTrace trace_head(const MiseCallRecord& call) {
  MiseTrace trace;
  trace.message_count = call.messages.size();
  trace.started_at = call.started_at;
  trace.created_at = call.started_at;
  trace.ended_at = now_rfc3339();
  trace.request_body = mise_request_body(call.model, call.messages, call.tools);
  trace.response.model = call.model;
  return trace;
}

}  // namespace

const records::RecordDescription<MiseRequestBody>& describe(records::Tag<MiseRequestBody>) {
  using R = MiseRequestBody;
  static const auto description = records::RecordDescription<R>("MiseRequestBody")
                                      .required("model", &R::model)
                                      .required("messages", &R::messages)
                                      .required("tools", &R::tools)
                                      .required("tool_choice", &R::tool_choice);
  return description;
}

const records::RecordDescription<MiseToolCallFunction>& describe(records::Tag<MiseToolCallFunction>) {
  using R = MiseToolCallFunction;
  static const auto description = records::RecordDescription<R>("MiseToolCallFunction")
                                      .required("name", &R::name)
                                      .required("arguments", &R::arguments);
  return description;
}

const records::RecordDescription<MiseToolCall>& describe(records::Tag<MiseToolCall>) {
  using R = MiseToolCall;
  static const auto description = records::RecordDescription<R>("MiseToolCall")
                                      .required("type", &R::type)
                                      .required("function", &R::function);
  return description;
}

const records::RecordDescription<MiseTraceResponse>& describe(records::Tag<MiseTraceResponse>) {
  using R = MiseTraceResponse;
  static const auto description = records::RecordDescription<R>("MiseTraceResponse")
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

const records::RecordDescription<MiseTrace>& describe(records::Tag<MiseTrace>) {
  using R = MiseTrace;
  static const auto description = records::RecordDescription<R>("MiseTrace")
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
                                      .required("response", &R::response)
                                      .required("content", &R::content)
                                      .optional("error", &R::error)
                                      .omit_when_absent();
  return description;
}

Json build_mise_request_body(std::string_view model, const std::vector<llm::ProviderChatMessage>& messages,
                             const Json& tools) {
  return records::to_json_value(mise_request_body(model, messages, tools));
}

MiseTrace build_mise_trace_finished(const MiseCallRecord& call, std::string_view arguments,
                                   const llm::LlmUsage& usage) {
  MiseTrace trace = trace_head(call);
  trace.content = std::string(arguments);
  trace.response.tool_calls = std::vector<MiseToolCall>{
      MiseToolCall{"function", MiseToolCallFunction{std::string(kMiseToolName), trace.content}}};
  trace.response.usage = llm::usage_to_json(usage);
  return trace;
}

MiseTrace build_mise_trace_failed(const MiseCallRecord& call, std::string_view error) {
  MiseTrace trace = trace_head(call);
  trace.response.error = std::string(error);
  trace.error = std::string(error);
  return trace;
}

}  // namespace quorvex::host_turn
