#include "orchestrator/table/wake_record.h"

#include "records/codec.h"

#include <type_traits>
#include <utility>

#include "orchestrator/table/job_clock.h"

namespace quorvex::orchestrator::table {
namespace {

template <class J>
J usage_json(const llm::LlmUsage& usage) {
  J out = J::object();
  out["promptTokens"] = usage.prompt_tokens;
  out["completionTokens"] = usage.completion_tokens;
  out["totalTokens"] = usage.total_tokens;
  out["cachedTokens"] = usage.cached_tokens;
  out["cost"] = finite_number(usage.cost);
  return out;
}

// A member as the form holds it: moved out of a record handed over to be written, else copied.
template <class J, class Member>
J member_form(Member& member) {
  if constexpr (std::is_same_v<J, Json> && !std::is_const_v<Member>) {
    return std::move(member);
  } else {
    return J(member);
  }
}

template <class J, class Record>
J to_json_form(Record& record) {
  J out = J::object();
  out["wakeId"] = record.wake_id;
  out["jobId"] = record.job_id;
  out["atMs"] = record.at_ms;
  out["actor"] = record.actor;
  out["model"] = record.model;
  out["usage"] = usage_json<J>(record.usage);
  J messages = J::array();
  for (auto& message : record.messages) messages.push_back(member_form<J>(message));
  out["messages"] = std::move(messages);
  if (!record.tool_calls.empty()) {
    J calls = J::array();
    for (auto& call : record.tool_calls) calls.push_back(member_form<J>(call));
    out["toolCalls"] = std::move(calls);
  }
  out["resultSummary"] = record.result_summary;
  if (record.structured_output) out["structuredOutput"] = member_form<J>(*record.structured_output);
  if (!record.raw_structured_content.empty()) out["rawStructuredContent"] = record.raw_structured_content;
  out["reasoning"] = record.reasoning;
  out["result"] = record.result;
  if (record.error) out["error"] = *record.error;
  if (record.decision_action) out["decisionAction"] = *record.decision_action;
  if (record.coding_thread_id) out["codingThreadId"] = *record.coding_thread_id;
  if (record.turn_id) out["turnId"] = *record.turn_id;
  out["elapsedMs"] = record.elapsed_ms;
  return out;
}

std::optional<std::string> optional_text(const Json& object, std::string_view key) {
  const Json* member = find_member(object, key);
  if (member == nullptr || !member->is_string()) return std::nullopt;
  return member->get<std::string>();
}

template <class N>
N number_member(const Json& object, std::string_view key) {
  const Json* member = find_member(object, key);
  if (member == nullptr || !member->is_number()) return N{};
  return member->get<N>();
}

std::vector<Json> list_member(const Json& object, std::string_view key) {
  const Json* member = array_member(object, key);
  if (member == nullptr) return {};
  return std::vector<Json>(member->begin(), member->end());
}

}  // namespace

WakeRecord new_orchestrator_wake(std::string_view job_id, std::string_view actor, std::string_view model) {
  WakeRecord record;
  record.wake_id = format_epoch_nanos_id();
  record.job_id = std::string(job_id);
  record.at_ms = now_unix_ms();
  record.actor = std::string(actor);
  record.model = std::string(model);
  return record;
}

Json wake_record_json(const WakeRecord& record) { return to_json_form<Json>(record); }

Json wake_record_json(WakeRecord&& record) { return to_json_form<Json>(record); }

OrderedJson wake_record_ordered_json(const WakeRecord& record) { return to_json_form<OrderedJson>(record); }

const records::RecordDescription<WakeRecord>& describe(records::Tag<WakeRecord>) {
  using R = WakeRecord;
  static const auto description = records::RecordDescription<R>("WakeRecord")
                                      .required("wakeId", &R::wake_id)
                                      .required("jobId", &R::job_id)
                                      .required("atMs", &R::at_ms)
                                      .required("actor", &R::actor)
                                      .required("model", &R::model)
                                      .required("usage", &R::usage)
                                      .required("messages", &R::messages)
                                      .defaulted("toolCalls", &R::tool_calls)
                                      .required("resultSummary", &R::result_summary)
                                      .optional("structuredOutput", &R::structured_output)
                                      .defaulted("rawStructuredContent", &R::raw_structured_content)
                                      .required("reasoning", &R::reasoning)
                                      .required("result", &R::result)
                                      .optional("error", &R::error)
                                      .optional("decisionAction", &R::decision_action)
                                      .optional("codingThreadId", &R::coding_thread_id)
                                      .optional("turnId", &R::turn_id)
                                      .required("elapsedMs", &R::elapsed_ms);
  return description;
}

Result<WakeRecord> read_wake_record(const Json& value) {
  if (!value.is_object()) return Err("invalid type: expected struct WakeRecord");
  const std::optional<std::string> wake_id = optional_text(value, "wakeId");
  if (!wake_id) return Err("missing field `wakeId`");
  const std::optional<std::string> job_id = optional_text(value, "jobId");
  if (!job_id) return Err("missing field `jobId`");
  WakeRecord record;
  record.wake_id = *wake_id;
  record.job_id = *job_id;
  record.at_ms = number_member<std::int64_t>(value, "atMs");
  record.actor = optional_text(value, "actor").value_or(std::string());
  record.model = optional_text(value, "model").value_or(std::string());
  if (const Json* usage = find_member(value, "usage"); usage != nullptr && usage->is_object()) {
    record.usage.prompt_tokens = number_member<std::uint32_t>(*usage, "promptTokens");
    record.usage.completion_tokens = number_member<std::uint32_t>(*usage, "completionTokens");
    record.usage.total_tokens = number_member<std::uint32_t>(*usage, "totalTokens");
    record.usage.cached_tokens = number_member<std::uint32_t>(*usage, "cachedTokens");
    record.usage.cost = number_member<double>(*usage, "cost");
  }
  record.messages = list_member(value, "messages");
  record.tool_calls = list_member(value, "toolCalls");
  record.result_summary = optional_text(value, "resultSummary").value_or(std::string());
  if (const Json* output = find_member(value, "structuredOutput"); output != nullptr && !output->is_null()) {
    record.structured_output = *output;
  }
  record.raw_structured_content = optional_text(value, "rawStructuredContent").value_or(std::string());
  record.reasoning = optional_text(value, "reasoning").value_or(std::string());
  record.result = optional_text(value, "result").value_or("ok");
  record.error = optional_text(value, "error");
  record.decision_action = optional_text(value, "decisionAction");
  record.coding_thread_id = optional_text(value, "codingThreadId");
  record.turn_id = optional_text(value, "turnId");
  record.elapsed_ms = number_member<std::uint64_t>(value, "elapsedMs");
  return record;
}

}  // namespace quorvex::orchestrator::table
