#include "agent/tools/terminal/terminal_tool.h"

#include "agent/core/arguments/tool_input.h"
#include "agent/core/read_in_answer.h"
#include "agent/tools/terminal/terminal_receipt_texts.h"
#include "agent/tools/shared/terminal_results/terminal_result_readers.h"
#include "agent/tools/shared/change_summary/change_summary.h"
#include "agent/tools/terminal/result_checks.h"
#include "agent/core/fired_tool_call.h"
#include "agent/core/tool_wire_text.h"
#include "agent/tools/terminal/terminal_control_arm.h"
#include "agent/tools/terminal/terminal_input.h"
#include "agent/tools/terminal/terminal_results.h"
#include "agent/tools/terminal/terminal_run_arm.h"
#include "records/description.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

// What a terminal run is restated with: the command it ran, when there is one.
struct TerminalRestatedArguments {
  std::string command;
};

const records::RecordDescription<TerminalRestatedArguments>& describe(records::Tag<TerminalRestatedArguments>) {
  using R = TerminalRestatedArguments;
  static const auto description =
      records::RecordDescription<R>("TerminalRestatedArguments").defaulted("command", &R::command).omit_when_empty();
  return description;
}

// The command a terminal run ran (its sanitized form when it has one); its purpose and background flag
// are the call's own.
std::string terminal_arguments(const ToolResult& result) {
  const ChangeSummaryFactsOf facts(result);
  const std::string& command = facts->sanitized_command.empty() ? facts->command : facts->sanitized_command;
  return mint_wire_arguments(records::to_json_value(TerminalRestatedArguments{command}));
}

// The command it ran.
FiredToolCall terminal_restated_run(const ToolResult& result, const std::string& name) {
  return {fired_name_or(name, "terminal_run"), terminal_arguments(result), false};
}

// Its verb's tool ("terminal_send", "terminal_stop") with the session and input the call named.
FiredToolCall terminal_restated_control(const ToolResult& result, const std::string& name) {
  const ChangeSummaryFactsOf facts(result);
  const std::string& verb = facts->terminal_verb;
  return {fired_name_or(name, "terminal_" + (verb.empty() ? std::string("control") : verb)), std::string(), true};
}

constexpr std::string_view kTerminalRunAliases[] = {"terminal.run", "terminal_command", "run_terminal",
                                                    "workspace.command.run"};

// Offered when the chat has a folder whose workspace can run commands (not in the browser or on Kestrevo).
bool terminal_offered_with_shell(const ToolOfferSettings& s, const ToolOfferFlags&) {
  return s.workspace_gate && s.trimmed_runtime() != "browser" && s.trimmed_runtime() != "kestrevo";
}

// Offered when a session of the chat is running.
bool terminal_offered_while_running(const ToolOfferSettings& s, const ToolOfferFlags& f) {
  return s.workspace_gate && f.terminal_stop_ready;
}

// Offered when a session of the chat waits for input.
bool terminal_offered_while_blocked(const ToolOfferSettings& s, const ToolOfferFlags& f) {
  return s.workspace_gate && f.terminal_send_ready;
}

// A run that differs only in what it says it is for is the same request.
constexpr std::string_view kTerminalRunSignatureIgnores[] = {"purpose"};

constexpr ToolDeclaration kTerminalRunTools[] = {
    {.name = "terminal_run",
     .description =
         "Run a terminal command in the workspace. Native PTY \u2014 real shell, builds, tests, dev servers. "
         "Long-running commands background automatically.",
     .aliases = kTerminalRunAliases,
     .schema = &input_schema<TerminalRunInput>,
     .fills_input = &input_fills<TerminalRunInput>,
     .offered = &terminal_offered_with_shell,
     .repeat_command_argument = "command",
     .signature_ignores = kTerminalRunSignatureIgnores,
     .offer_lead = 1},
};

constexpr std::string_view kTerminalSendAliases[] = {"terminal.send"};
constexpr std::string_view kTerminalStopAliases[] = {"terminal.stop"};

constexpr ToolDeclaration kTerminalControlTools[] = {
    {.name = "terminal_send",
     .description =
         "Send input to a live terminal that is blocked for input. Omit session_id when one session is live. When "
         "several are live, pass the TERMINAL STATUS board slot.",
     .aliases = kTerminalSendAliases,
     .schema = &input_schema<TerminalSendInput>,
     .fills_input = &input_fills<TerminalSendInput>,
     .offered = &terminal_offered_while_blocked},
    {.name = "terminal_stop",
     .description =
         "Stop a live terminal. Omit session_id when one session is live. When several are live, pass the TERMINAL "
         "STATUS board slot.",
     .aliases = kTerminalStopAliases,
     .schema = &input_schema<TerminalStopInput>,
     .fills_input = &input_fills<TerminalStopInput>,
     .offered = &terminal_offered_while_running},
};

// A command's receipt: what it ran and changed, or that it failed.
std::vector<RoundSummaryItem> terminal_run_receipt_lines(const ToolResult& result, bool failed) {
  if (failed) return {summary::TerminalFailed{}};
  return summarize_terminal_result(*ChangeSummaryFactsOf(result), *AnswerRecord<TerminalResultFacts>(result));
}

// A send or stop's receipt: its verb, nothing for one that failed.
std::vector<RoundSummaryItem> terminal_control_receipt_lines(const ToolResult& result, bool failed) {
  if (failed) return {summary::NothingToReport{}};
  return note_receipt_lines(terminal_control_verb_line(*ChangeSummaryFactsOf(result)));
}

// A command's text for the model: its receipt, or the change summaries of the files it seated; a failed
// run's text is its failure's.
std::optional<std::string> terminal_run_message_text(const ToolResult& result, const ToolMessageContext& context) {
  if (context.failed) return std::nullopt;
  return message_text_unless_blank(terminal_seat_receipt_text(result, context.seated_paths));
}

// A send or stop's text for the model; a failed call's text is its failure's.
std::optional<std::string> terminal_control_message_text(const ToolResult& result, const ToolMessageContext& context) {
  if (context.failed) return std::nullopt;
  return message_text_unless_blank(terminal_control_receipt_text(*AnswerRecord<TerminalControlTexts>(result)));
}

}  // namespace

const ToolFamily& terminal_run_tool_family() {
  static const ToolFamily family{.kind = ToolKind::Terminal,
                                 .labels = {"terminal", "Terminal", "Terminal failed", "Terminal stopped", "Terminal"},
                                 .tools = kTerminalRunTools,
                                 .arm = &one_call_arm<&run_terminal_run>,
                                 .needs_folder = true,
                                 .batching = ToolBatching::kOneCall,
                                 .face = {ToolFaceStyle::kTerminalCommand},
                                 .restated_call = &terminal_restated_run,
                                 .receipt_lines = &terminal_run_receipt_lines,
                                 .message_text = &terminal_run_message_text,
                                 .failed_without_error = &tool_result_rejected,
                                 .read_in_answer = &read_in_terminal_run_answer};
  return family;
}

const ToolFamily& terminal_control_tool_family() {
  static const ToolFamily family{
      .kind = ToolKind::TerminalControl,
      .labels = {"terminal_control", "Terminal", "Terminal failed", "Terminal stopped", "Terminal"},
      .tools = kTerminalControlTools,
      .arm = &one_call_arm<&execute_terminal_control>,
      .needs_folder = false,
      .batching = ToolBatching::kOneCall,
      .restated_call = &terminal_restated_control,
      .receipt_lines = &terminal_control_receipt_lines,
      .message_text = &terminal_control_message_text,
      .failure_heading = "Terminal control failed.",
      .read_in_answer = &read_in_terminal_control_answer};
  return family;
}

}  // namespace quorvex::tools
