#pragma once
// One wake of a Roduzazed job: one model call or coding turn made by a stage of the job, as filed in
// the job's wake list, shown by the window and summed into the job's usage.
//
// JSON keys in this order: wakeId, jobId, atMs, actor, model, usage, messages, toolCalls (left out
// when empty), resultSummary, structuredOutput (left out when absent), rawStructuredContent (left
// out when empty), reasoning, result, error, decisionAction, codingThreadId, turnId (each left out
// only when absent), elapsedMs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/llm_usage.h"
#include "records/description.h"
#include "support/json.h"
#include "support/result.h"

namespace quorvex::orchestrator::table {

struct WakeRecord {
  std::string wake_id;
  std::string job_id;
  std::int64_t at_ms = 0;
  std::string actor;  // "roduzazed" (a wake turn), "coding", "prep_foundation", "prep_research", ...
  std::string model;
  llm::LlmUsage usage;
  std::vector<Json> messages;    // the chat messages as sent
  std::vector<Json> tool_calls;  // the round's tool calls as received
  std::string result_summary;
  std::optional<Json> structured_output;
  std::string raw_structured_content;
  std::string reasoning;
  std::string result = "ok";  // "running", "ok", "failed", "cancelled"
  std::optional<std::string> error;
  std::optional<std::string> decision_action;
  std::optional<std::string> coding_thread_id;
  std::optional<std::string> turn_id;
  std::uint64_t elapsed_ms = 0;
};

// A fresh record: a time-based wake id, the job, actor and model, stamped now, result "ok".
WakeRecord new_orchestrator_wake(std::string_view job_id, std::string_view actor, std::string_view model);

// The form above, as the record's description writes it (records::write_json_text writes the members in
// that order).
const records::RecordDescription<WakeRecord>& describe(records::Tag<WakeRecord>);
Json wake_record_json(const WakeRecord& record);
// Reads the form above; "wakeId" and "jobId" are required, the rest default. "struct WakeRecord"
// names what a value that is not an object was expected to be.
Result<WakeRecord> read_wake_record(const Json& value);

}  // namespace quorvex::orchestrator::table
