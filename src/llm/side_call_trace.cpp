#include "llm/side_call_trace.h"

#include <cmath>

#include "llm/provider_message_list.h"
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
                                      .required("content", &R::content);
  return description;
}

const records::RecordDescription<SideCallTraceRequest>& describe(records::Tag<SideCallTraceRequest>) {
  using R = SideCallTraceRequest;
  static const auto description = records::RecordDescription<R>("SideCallTraceRequest")
                                      .required("model", &R::model)
                                      .required("messages", &R::messages);
  return description;
}

const records::RecordDescription<SideCallTraceResponse>& describe(records::Tag<SideCallTraceResponse>) {
  using R = SideCallTraceResponse;
  static const auto description = records::RecordDescription<R>("SideCallTraceResponse")
                                      .required("model", &R::model)
                                      .required("content", &R::content)
                                      .required("usage", &R::usage)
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

namespace {

ProviderUsageBlock provider_usage_block(const LlmUsage& usage) {
  ProviderUsageBlock block{usage.prompt_tokens, usage.completion_tokens, usage.total_tokens, usage.cached_tokens,
                           std::nullopt};
  if (std::isfinite(usage.cost)) block.cost = usage.cost;
  return block;
}

}  // namespace

Json usage_to_json(const LlmUsage& usage) { return records::to_json_value(provider_usage_block(usage)); }

SideCallTrace side_call_trace(const SideCallTraceInput& input) {
  SideCallTrace trace;
  trace.side_call_title = input.title;
  trace.side_call_schema_name = input.schema_name;
  trace.message_count = input.messages.size();
  trace.started_at = input.started_at;
  trace.created_at = input.started_at;
  trace.ended_at = now_rfc3339();
  trace.request_body.model = input.model;
  trace.request_body.messages.reserve(input.messages.size());
  for (const ProviderChatMessage& message : input.messages) {
    trace.request_body.messages.push_back(SideCallTraceMessage{message.role, message.content});
  }
  trace.content = input.response;
  trace.response = SideCallTraceResponse{input.model, input.response, provider_usage_block(input.usage), std::nullopt};
  if (input.error && !trim_white_space(*input.error).empty()) {
    trace.error = *input.error;
    trace.response.error = *input.error;
  }
  return trace;
}

Json build_side_call_trace(const SideCallTraceInput& input) { return records::to_json_value(side_call_trace(input)); }

void merge_side_call_usage(std::vector<Json>& traces, LlmUsage& usage, const Json& round_result) {
  if (!round_result.is_object()) return;
  if (const auto found = round_result.find("sideTraces"); found != round_result.end() && found->is_array()) {
    traces.insert(traces.end(), found->begin(), found->end());
  }
  if (const auto found = round_result.find("sideUsage"); found != round_result.end()) {
    add_llm_usage(usage, read_llm_usage(Json{{"usage", *found}}));
  }
}

}  // namespace quorvex::llm
