#include "orchestrator/table/wake_record.h"

#include <utility>

#include "records/codec.h"
#include "records/record_json.h"

#include "orchestrator/table/job_clock.h"

namespace quorvex::orchestrator::table {
namespace {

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

Json wake_record_json(const WakeRecord& record) { return records::to_json_value(record); }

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
                                      .omit_when_empty()
                                      .required("resultSummary", &R::result_summary)
                                      .optional("structuredOutput", &R::structured_output)
                                      .omit_when_absent()
                                      .defaulted("rawStructuredContent", &R::raw_structured_content)
                                      .omit_when_empty()
                                      .required("reasoning", &R::reasoning)
                                      .required("result", &R::result)
                                      .optional("error", &R::error)
                                      .omit_when_absent()
                                      .optional("decisionAction", &R::decision_action)
                                      .omit_when_absent()
                                      .optional("codingThreadId", &R::coding_thread_id)
                                      .omit_when_absent()
                                      .optional("turnId", &R::turn_id)
                                      .omit_when_absent()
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
