#include "agent/tools/terminal/terminal_results.h"

#include "support/text.h"
#include "agent/core/arguments/tool_argument_readers.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {

ToolResult build_terminal_failure_result(const ToolCall& call, std::string_view message) {
  ToolResult result = tool_result_head(call, "terminal");
  result.body["command"] = json_string_field_or_empty(call.arguments, "command");
  result.body["error"] = std::string(message);
  result.body["terminalStatus"] = "failed";
  return result;
}

ToolResult build_terminal_control_failure_result(const ToolCall& call, std::string_view verb,
                                                 std::string_view message) {
  ToolResult result = tool_result_head(call, "terminal_control");
  result.body["terminalVerb"] = std::string(verb);
  result.body["error"] = std::string(message);
  return result;
}

Json build_terminal_receipt_fields(const TerminalToolResult& record) {
  Json fields = Json::object();
  fields["kind"] = record.name;
  fields["command"] = record.command;
  fields["terminalStatus"] = record.terminal_status;
  fields["terminalIntent"] = record.terminal_intent;
  fields["sessionId"] = record.session_id;
  fields["resultClassification"] = record.result_classification;
  fields["followupFixCommand"] = record.followup_fix_command;
  fields["purposeSettlement"] = record.purpose_settlement;
  fields["purposeAnswer"] = record.summary;
  fields["detectedUrls"] = record.detected_urls;
  fields["stdinPolicy"] = record.stdin_policy;
  fields["spawnModality"] = record.spawn_modality;
  if (!record.stdout_text.empty()) fields["stdout"] = record.stdout_text;
  if (!record.stderr_text.empty()) fields["stderr"] = record.stderr_text;
  if (!trim_white_space(record.summary).empty()) fields["summary"] = record.summary;
  return fields;
}

Json build_blocked_decision_input(std::string_view command, const TerminalEvent& event, int attempt) {
  Json input = Json::object();
  input["command"] = std::string(command);
  input["status"] = event.status;
  input["recentOutput"] = event.recent_output;
  input["attempt"] = attempt;
  input["maxAttempts"] = kMaxBlockedDecisions;
  return input;
}

}  // namespace quorvex::tools
