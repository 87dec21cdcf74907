#include "agent/tools/read_files/read_files_arm.h"

#include <string>
#include <utility>
#include <vector>

#include "agent/core/arguments/tool_input.h"
#include "agent/core/round/arm_receipts.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/core/result_outcome.h"
#include "agent/core/tool_result.h"
#include "agent/tools/read_files/read_files_input.h"
#include "agent/tools/read_files/read_files_result.h"
#include "agent/tools/read_files/workspace_read.h"
#include "agent/workspace_tools/workspace_tool_job.h"
#include "paths/path_rules.h"
#include "records/record_json.h"

namespace quorvex::tools {

namespace {

constexpr const char* kReadFilesWireKind = "inspect";

}  // namespace

runtime::Task<void> run_read_files(ToolRound& round, const ToolCall& call, ToolRoundOutput& output) {
  // Named first: GCC 12 destroys a temporary made inside a co_await expression twice.
  WorkspaceJob job = [input = read_tool_input_or_empty<ReadFilesInput>(call.arguments)](const WorkspaceToolServices& services,
                                                                     const lanes::ChatBinding& binding) {
    // The turn names no attached files of its own: every path lies in the bound folders.
    const std::vector<std::string> attached;
    return read_workspace_files(services, input, attached, binding);
  };
  auto ran = co_await run_workspace_job(round, std::move(job));
  if (!ran.ok()) {
    push_tool_error_receipt(output, call, build_read_files_failure_result(call, ran.error()), ran.error());
    // A path the policy hides or that leaves the bound folders is refused: its card stays, with the reason.
    if (ran.error_kind() == ErrorKind::kRefused || paths::is_path_escape_error(ran.error())) {
      mark_policy_refusal(output.receipts.back());
    }
    co_return;
  }
  DesktopToolOutput read = std::move(ran).value();
  ToolResult result = tool_result_head(call, kReadFilesWireKind);
  ReadFilesResult answer{parse_read_paths(call.arguments, read.value)};
  result.body = records::to_json_value(answer);
  SeatPaths asked{answer.paths};
  result.answer = make_tool_answer(std::move(answer), std::move(asked), ResultOutcome{});
  output.results.push_back(std::move(result));
  // The read's outcome carries no error of its own: a read that got this far is done.
  output.receipts.push_back(build_outcome_receipt(call, "done", tool_receipt_label(call), std::move(read.text),
                                                  std::move(read.value), kReadFilesWireKind));
}

}  // namespace quorvex::tools
