#include "agent/tools/workspace_query/workspace_query_arm.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/core/arguments/tool_input.h"
#include "agent/core/round/arm_receipts.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/core/tool_result.h"
#include "agent/tools/shared/lists/text_list_field.h"
#include "agent/tools/workspace_query/workspace_query.h"
#include "agent/tools/workspace_query/workspace_query_result.h"
#include "agent/workspace_tools/workspace_tool_job.h"
#include "records/loose_readers.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::tools {

namespace {

// What the arm reads back of the lookup's observation: the trimmed, non-empty texts of its `paths`
// (repeats kept) and whether it inspected its single match.
struct QueryOutcomeMarks {
  std::vector<std::string> paths;
  bool single_match_inspected = false;
};

const records::RecordDescription<QueryOutcomeMarks>& describe(records::Tag<QueryOutcomeMarks>) {
  using R = QueryOutcomeMarks;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("QueryOutcomeMarks")
          .field("paths", &R::paths, Presence::kDefaulted, read_trimmed_text_list)
          .field("singleMatchInspected", &R::single_match_inspected, Presence::kDefaulted, records::read_true_flag);
  return description;
}

// The queries a call's result names: those of its own arguments (none when they are not an object).
std::vector<std::string> named_queries_of(const Result<WorkspaceQueryInput>& input) {
  return input.ok() ? named_queries(input.value()) : std::vector<std::string>{};
}

}  // namespace

runtime::Task<void> run_workspace_query(ToolRound& round, std::span<const ToolCall> calls,
                                         ToolRoundOutput& output) {
  if (calls.empty()) co_return;
  std::vector<Result<WorkspaceQueryInput>> inputs;
  for (const ToolCall& call : calls) inputs.push_back(read_tool_input<WorkspaceQueryInput>(call.arguments));
  // Named first: GCC 12 destroys a temporary made inside a co_await expression twice.
  WorkspaceJob job = [merged = merged_query_input(inputs)](const WorkspaceToolServices& services,
                                                                  const lanes::ChatBinding& binding) {
    return query_bound_workspace(services, merged, binding);
  };
  auto ran = co_await run_workspace_job(round, std::move(job));
  if (!ran.ok()) {
    for (std::size_t index = 0; index < calls.size(); ++index) {
      const ToolCall& call = calls[index];
      push_tool_error_receipt(
          output, call, build_query_failure_result(call, named_queries_of(inputs[index]), ran.error()),
          ran.error());
    }
    co_return;
  }
  const DesktopToolOutput& outcome = ran.value();
  const Json& metadata = outcome.value;
  const QueryOutcomeMarks marks = records::read_loose_record<QueryOutcomeMarks>(metadata);
  const std::vector<std::string> first_queries = named_queries_of(inputs.front());
  const std::vector<std::string> inspected = parse_read_paths(Json::object(), metadata);
  const bool inspect_mode = marks.single_match_inspected && !inspected.empty();
  const char* wire_kind = inspect_mode ? "inspect" : "query";

  for (std::size_t index = 0; index < calls.size(); ++index) {
    const ToolCall& call = calls[index];
    std::vector<std::string> queries = named_queries_of(inputs[index]);
    if (queries.empty()) queries = first_queries;
    WorkspaceQueryResult answer{std::move(queries), marks.paths, std::nullopt, std::nullopt, std::nullopt};
    if (inspect_mode) {
      answer.inspect_paths = inspected;
      answer.query_fold = true;
    } else {
      answer.content = outcome.text;
    }
    output.results.push_back(workspace_query_tool_result(call, wire_kind, std::move(answer)));

    Json observation = metadata;
    if (index > 0 && observation.is_object()) {
      observation.update(records::to_json_value(BatchedQueryMarks{true, calls.front().id}));
    }
    // The lookup's outcome carries no error text of its own: a lookup that answered is done.
    output.receipts.push_back(build_outcome_receipt(call, "done", tool_receipt_label(call), outcome.text,
                                                    std::move(observation), wire_kind));
  }
}

}  // namespace quorvex::tools
