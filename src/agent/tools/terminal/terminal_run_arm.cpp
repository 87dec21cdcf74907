#include "agent/tools/terminal/terminal_run_arm.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "agent/tools/terminal/terminal_run_executor.h"
#include "lanes/lane_reads.h"
#include "paths/path_jail.h"
#include "paths/shell_path_policy.h"
#include "support/text.h"
#include "agent/core/round/tool_receipts.h"
#include "agent/tools/terminal/result_checks.h"
#include "agent/core/round/unrun_tool_calls.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/tools/terminal/terminal_input.h"
#include "agent/tools/terminal/terminal_results.h"
#include "records/record_json.h"
#include "agent/tools/terminal/terminal_tool_result.h"

namespace quorvex::tools {

namespace {

using tools::ToolCall;
using tools::ToolRoundOutput;

void push_terminal_failure(ToolRoundOutput& output, const ToolCall& call, std::string_view message) {
  tools::push_tool_error_receipt(output, call, tools::build_terminal_failure_result(call, message), message);
}

// The run's tool result (its head the call's) and its receipt.
void push_terminal_receipt(ToolRoundOutput& output, const ToolCall& call,
                           const tools::TerminalToolResult& record) {
  tools::ToolResult result = tools::terminal_run_result(call, record);
  // The result carries the receipt text only when it is not blank.
  const std::string receipt_text = trim_white_space(record.receipt_text).empty() ? "" : record.receipt_text;
  const bool failed = tools::tool_result_rejected(result);

  tools::ToolReceipt receipt = tools::tool_receipt_head(call);
  receipt.status = failed ? "error" : "done";
  receipt.label = failed ? tools::tool_receipt_label(call, receipt_text) : tools::tool_receipt_label(call);
  receipt.result = receipt_text;
  receipt.observation = records::to_json_value(tools::build_terminal_receipt_fields(record));
  receipt.metadata = Json{{"workspaceRuntime", true}, {"chatResearchTerminal", true}};
  tools::set_receipt_wire_kind(receipt, "terminal");
  output.receipts.push_back(std::move(receipt));
  output.results.push_back(std::move(result));
}

}  // namespace

runtime::Task<void> run_terminal_run(tools::ToolRound& round, const ToolCall& call, ToolRoundOutput& output) {
  const TerminalRunInput input = read_tool_input_or_empty<TerminalRunInput>(call.arguments);
  const std::string& command = input.command;
  if (command.empty()) {
    push_terminal_failure(output, call, tools::kTerminalRunNeedsCommand);
    co_return;
  }
  if (!round.binding || !round.host.lanes) {
    tools::reject_tool_call_without_folder(call, round.turn.thread_id, output);
    co_return;
  }
  const lanes::ChatBinding binding = *round.binding;
  lanes::ChatLaneState& lane_state = round.host.lanes->lanes();
  const std::string& thread_id = round.turn.thread_id;
  // The command runs, and its paths are read, where the chat's shell is now: the folder an earlier
  // `cd` moved it to, while that is still inside the main folder (a folder kept from an earlier
  // binding is forgotten).
  std::optional<std::filesystem::path> recorded = lanes::chat_shell_cwd(lane_state, thread_id);
  auto judge = [command, binding, home = round.host.paths.home, recorded]() {
    std::optional<std::filesystem::path> start = recorded;
    if (start && !paths::real_location_is_within(binding.main.folder, *start)) start.reset();
    return std::pair{start, paths::check_shell_path_policy(command, binding, home, start.value_or(""))};
  };
  auto [start, verdict] = co_await round.host.runtime.run_blocking(std::move(judge));
  if (recorded && !start) (void)lanes::set_chat_shell_cwd(lane_state, thread_id, std::nullopt);
  if (verdict.kind == paths::ShellPathVerdict::Kind::Escape) {
    push_terminal_failure(output, call, verdict.error);
    tools::mark_policy_refusal(output.receipts.back());  // it did not run: its card stays, with the reason
    co_return;
  }
  if (!round.terminal) {
    push_terminal_failure(output, call, tools::kNoTerminalCoreForWindow);
    co_return;
  }

  const std::string shell_folder = start ? start->string() : binding.main.folder;
  // A background run keeps its command running after this round: it is launched long-running, so it
  // settles once it is up.
  terminal::TerminalLaunchOptions launch;
  if (input.background) launch.long_running = true;
  tools::NativeTerminalRunner runner(round.host.runtime, *round.terminal, round.cancel, std::move(launch));
  const TerminalSupervision supervision{round.host.runtime, runner, round.side};
  TerminalRunRequest request{call.id, command, shell_folder, binding.main.folder};
  auto execute = execute_terminal_run(std::move(request), supervision, round.cancel);
  TerminalRunAnswer answer = co_await std::move(execute);

  if (const auto* failure = std::get_if<TerminalRunFailure>(&answer)) {
    if (failure->stopped) {
      output.results.push_back(tools::build_stopped_tool_result(call, failure->message));
      output.receipts.push_back(tools::build_tool_stopped_receipt(call, failure->message));
    } else {
      push_terminal_failure(output, call, failure->message);
    }
    co_return;
  }
  const TerminalRunReceipt& ran = std::get<TerminalRunReceipt>(answer);
  if (ran.moved_folder) {
    (void)lanes::set_chat_shell_cwd(lane_state, thread_id, std::filesystem::path(*ran.moved_folder));
  }
  push_terminal_receipt(output, call, ran.result);
}

}  // namespace quorvex::tools
