#include "agent/tools/terminal/terminal_tool_result.h"

#include "support/text.h"

namespace quorvex::tools {

namespace {

bool is_blank(const std::string& text) { return trim_white_space(text).empty(); }

}  // namespace

ToolResult terminal_run_result(const ToolCall& call, const TerminalToolResult& record) {
  ToolResult result = tool_result_head(call, record.wire_kind);
  Json& out = result.body;
  out["command"] = record.command;
  out["terminalStatus"] = record.terminal_status;
  out["terminalReason"] = record.terminal_reason;
  out["cwd"] = record.cwd;
  out["sessionId"] = record.session_id;
  out["detectedUrls"] = record.detected_urls;
  out["inspectSeats"] = record.inspect_seats;
  out["stdinPolicy"] = record.stdin_policy;
  out["spawnModality"] = record.spawn_modality;
  out["runAppBuildStatus"] = record.run_app_build_status;
  out["terminalIntent"] = record.terminal_intent;
  out["stderr"] = record.stderr_text;
  out["live"] = record.live;
  if (!is_blank(record.emitted_command) && record.emitted_command != record.command) {
    out["emittedCommand"] = record.emitted_command;
  }
  if (record.pid) out["pid"] = *record.pid;
  if (record.exit_code) out["exitCode"] = *record.exit_code;
  const std::pair<const char*, const std::string*> when_not_blank[] = {
      {"receiptText", &record.receipt_text},
      {"resultClassification", &record.result_classification},
      {"followupFixCommand", &record.followup_fix_command},
      {"purposeSettlement", &record.purpose_settlement},
      {"summary", &record.summary},
  };
  for (const auto& [key, text] : when_not_blank) {
    if (!is_blank(*text)) out[key] = *text;
  }
  if (!record.stdout_text.empty()) out["stdout"] = record.stdout_text;
  if (!record.error.empty()) out["error"] = record.error;
  if (record.architecture_settled) out["architectureSettled"] = true;
  return result;
}

}  // namespace quorvex::tools
