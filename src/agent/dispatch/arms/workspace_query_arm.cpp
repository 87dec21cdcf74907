#include "agent/dispatch/arms/workspace_query_arm.h"

#include <string>
#include <utility>
#include <vector>

#include "agent/core/round/arm_receipts.h"
#include "agent/dispatch/arms/workspace_tool_job.h"
#include "agent/tools/workspace_query/workspace_query.h"
#include "support/text.h"
#include "agent/core/arguments/tool_argument_readers.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/core/tool_result.h"

namespace quorvex::dispatch {

namespace {

using tools::ToolCall;
using tools::WorkspaceQueryInput;

// The trimmed, non-empty texts of the metadata's `paths` (repeats kept).
Json metadata_paths(const Json& metadata) {
  Json paths = Json::array();
  const Json* list = find_member(metadata, "paths");
  if (list == nullptr || !list->is_array()) return paths;
  for (const Json& item : *list) {
    if (!item.is_string()) continue;
    std::string path = trimmed(item.get<std::string>());
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

bool single_match_inspected(const Json& metadata) {
  const Json* flag = find_member(metadata, "singleMatchInspected");
  return flag != nullptr && flag->is_boolean() && flag->get<bool>();
}

// The queries a call's result names: those of its own arguments (none when they are not an object).
std::vector<std::string> named_queries_of(const Result<WorkspaceQueryInput>& input) {
  return input.ok() ? tools::named_queries(input.value()) : std::vector<std::string>{};
}

}  // namespace

runtime::Task<void> execute_inspect_tool(tools::ToolRound& round, std::span<const ToolCall> calls,
                                         tools::ToolRoundOutput& output) {
  if (calls.empty()) co_return;
  std::vector<Result<WorkspaceQueryInput>> inputs;
  for (const ToolCall& call : calls) inputs.push_back(tools::read_workspace_query_input(call.arguments));
  // Named first: GCC 12 destroys a temporary made inside a co_await expression twice.
  WorkspaceJob job = [merged = tools::merged_query_input(inputs)](const tools::WorkspaceToolServices& services,
                                                                  const lanes::ChatBinding& binding) {
    return tools::query_bound_workspace(services, merged, binding);
  };
  auto ran = co_await run_workspace_job(round, std::move(job));
  if (!ran.ok()) {
    for (std::size_t index = 0; index < calls.size(); ++index) {
      const ToolCall& call = calls[index];
      tools::push_tool_error_receipt(
          output, call, tools::build_query_failure_result(call, named_queries_of(inputs[index]), ran.error()),
          ran.error());
    }
    co_return;
  }
  const tools::DesktopToolOutput& outcome = ran.value();
  const Json& metadata = outcome.value;
  const std::vector<std::string> first_queries = named_queries_of(inputs.front());
  const std::vector<std::string> inspected = tools::parse_read_paths(Json::object(), metadata);
  const bool inspect_mode = single_match_inspected(metadata) && !inspected.empty();
  const char* wire_kind = inspect_mode ? "inspect" : "query";
  const Json paths = metadata_paths(metadata);

  for (std::size_t index = 0; index < calls.size(); ++index) {
    const ToolCall& call = calls[index];
    std::vector<std::string> queries = named_queries_of(inputs[index]);
    if (queries.empty()) queries = first_queries;
    tools::ToolResult result = tools::tool_result_head(call, wire_kind);
    result.body["queries"] = std::move(queries);
    result.body["paths"] = paths;
    if (inspect_mode) {
      result.body["inspectPaths"] = inspected;
      result.body["queryFold"] = true;
    } else {
      result.body["content"] = outcome.text;
    }
    output.results.push_back(std::move(result));

    Json observation = metadata;
    if (index > 0 && observation.is_object()) {
      observation["internalOnly"] = true;
      observation["batchedInto"] = calls.front().id;
    }
    // The executor's outcome carries no error text of its own: a lookup that answered is done.
    output.receipts.push_back(tools::build_outcome_receipt(call, "done", tools::tool_receipt_label(call), outcome.text,
                                                    std::move(observation), wire_kind));
  }
}

}  // namespace quorvex::dispatch
