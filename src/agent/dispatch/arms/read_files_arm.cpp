#include "agent/dispatch/arms/read_files_arm.h"

#include <string>
#include <utility>

#include "agent/core/round/arm_receipts.h"
#include "agent/dispatch/arms/workspace_tool_job.h"
#include "agent/core/agent_tool_registry.h"
#include "agent/core/arguments/tool_argument_readers.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/core/tool_result.h"

namespace quorvex::dispatch {

namespace {

constexpr const char* kInspectWireKind = "inspect";

}  // namespace

runtime::Task<void> run_read_files(tools::ToolRound& round, const tools::ToolCall& call, tools::ToolRoundOutput& output) {
  // Named first: GCC 12 destroys a temporary made inside a co_await expression twice.
  std::string tool_name = tools::wire_tool_name_or_raw(call.name);
  Json arguments = call.arguments;
  auto ran = co_await run_workspace_tool(round, std::move(tool_name), std::move(arguments));
  if (!ran.ok()) {
    tools::push_tool_error_receipt(output, call, tools::build_inspect_failure_result(call, ran.error()),
                                   ran.error());
    co_return;
  }
  tools::DesktopToolOutput read = std::move(ran).value();
  tools::ToolResult result = tools::tool_result_head(call, kInspectWireKind);
  result.body["inspectPaths"] = tools::parse_read_paths(call.arguments, read.value);
  output.results.push_back(std::move(result));
  // The executor's outcome carries no error of its own: a read that got this far is done.
  output.receipts.push_back(tools::build_outcome_receipt(call, "done", tools::tool_receipt_label(call), std::move(read.text),
                                                  std::move(read.value), kInspectWireKind));
}

}  // namespace quorvex::dispatch
