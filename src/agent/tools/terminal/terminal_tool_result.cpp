#include "agent/tools/terminal/terminal_tool_result.h"

#include <optional>
#include <utility>

#include "agent/core/result_outcome.h"
#include "records/description.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::tools {

namespace {

bool is_blank(const std::string& text) { return trim_white_space(text).empty(); }

std::optional<std::string> unless_blank(const std::string& text) {
  if (is_blank(text)) return std::nullopt;
  return text;
}

// The members a terminal_run result adds to its head.
struct TerminalRunMembers {
  std::string command;
  std::string terminal_status;
  std::string terminal_reason;
  std::string cwd;
  std::string session_id;
  std::vector<std::string> detected_urls;
  std::string stdin_policy;
  std::string spawn_modality;
  std::string run_app_build_status;
  std::string terminal_intent;
  std::string stderr_text;
  bool live = false;
  std::optional<std::string> emitted_command;
  std::optional<std::uint32_t> pid;
  std::optional<std::int64_t> exit_code;
  std::optional<std::string> receipt_text;
  std::optional<std::string> result_classification;
  std::optional<std::string> followup_fix_command;
  std::optional<std::string> purpose_settlement;
  std::optional<std::string> summary;
  std::string stdout_text;
  std::string error;
  bool architecture_settled = false;
};

const records::RecordDescription<TerminalRunMembers>& describe(records::Tag<TerminalRunMembers>) {
  using R = TerminalRunMembers;
  static const auto description = records::RecordDescription<R>("TerminalRunMembers")
                                      .required("command", &R::command)
                                      .required("terminalStatus", &R::terminal_status)
                                      .required("terminalReason", &R::terminal_reason)
                                      .required("cwd", &R::cwd)
                                      .required("sessionId", &R::session_id)
                                      .required("detectedUrls", &R::detected_urls)
                                      .required("stdinPolicy", &R::stdin_policy)
                                      .required("spawnModality", &R::spawn_modality)
                                      .required("runAppBuildStatus", &R::run_app_build_status)
                                      .required("terminalIntent", &R::terminal_intent)
                                      .required("stderr", &R::stderr_text)
                                      .required("live", &R::live)
                                      .optional("emittedCommand", &R::emitted_command)
                                      .omit_when_absent()
                                      .optional("pid", &R::pid)
                                      .omit_when_absent()
                                      .optional("exitCode", &R::exit_code)
                                      .omit_when_absent()
                                      .optional("receiptText", &R::receipt_text)
                                      .omit_when_absent()
                                      .optional("resultClassification", &R::result_classification)
                                      .omit_when_absent()
                                      .optional("followupFixCommand", &R::followup_fix_command)
                                      .omit_when_absent()
                                      .optional("purposeSettlement", &R::purpose_settlement)
                                      .omit_when_absent()
                                      .optional("summary", &R::summary)
                                      .omit_when_absent()
                                      .defaulted("stdout", &R::stdout_text)
                                      .omit_when_empty()
                                      .defaulted("error", &R::error)
                                      .omit_when_empty()
                                      .defaulted("architectureSettled", &R::architecture_settled)
                                      .omit_when_empty();
  return description;
}

TerminalRunMembers run_members(const TerminalToolResult& record) {
  TerminalRunMembers members;
  members.command = record.command;
  members.terminal_status = record.terminal_status;
  members.terminal_reason = record.terminal_reason;
  members.cwd = record.cwd;
  members.session_id = record.session_id;
  members.detected_urls = record.detected_urls;
  members.stdin_policy = record.stdin_policy;
  members.spawn_modality = record.spawn_modality;
  members.run_app_build_status = record.run_app_build_status;
  members.terminal_intent = record.terminal_intent;
  members.stderr_text = record.stderr_text;
  members.live = record.live;
  if (!is_blank(record.emitted_command) && record.emitted_command != record.command) {
    members.emitted_command = record.emitted_command;
  }
  members.pid = record.pid;
  members.exit_code = record.exit_code;
  members.receipt_text = unless_blank(record.receipt_text);
  members.result_classification = unless_blank(record.result_classification);
  members.followup_fix_command = unless_blank(record.followup_fix_command);
  members.purpose_settlement = unless_blank(record.purpose_settlement);
  members.summary = unless_blank(record.summary);
  members.stdout_text = record.stdout_text;
  members.error = record.error;
  members.architecture_settled = record.architecture_settled;
  return members;
}

}  // namespace

ToolResult terminal_run_result(const ToolCall& call, const TerminalToolResult& record) {
  ToolResult result = tool_result_head(call, record.wire_kind);
  result.body.update(records::to_json_value(run_members(record)));
  // The paths it wants seated are its seats until the round seats them ("inspectSeats").
  result.seats = asked_path_seats(record.inspect_seats);
  result.answer = make_tool_answer(record, terminal_result_facts(record), terminal_summary_facts(record),
                                   ResultOutcome{.error = trimmed(record.error),
                                                 .receipt_text = trimmed(record.receipt_text),
                                                 .architecture_settled = record.architecture_settled});
  return result;
}

TerminalResultFacts terminal_result_facts(const TerminalToolResult& record) {
  TerminalResultFacts facts;
  for (const std::string& url : record.detected_urls) {
    if (std::string kept = trimmed(url); !kept.empty()) facts.detected_urls.push_back(std::move(kept));
  }
  // A run writes its status and reason, never "status", "reason", "rejected" or the snake-case members.
  facts.terminal_status = record.terminal_status;
  facts.terminal_reason = trimmed(record.terminal_reason);
  facts.run_app_build_status = trimmed(record.run_app_build_status);
  if (record.exit_code) facts.exit_code_non_zero = *record.exit_code != 0;
  return facts;
}

ChangeSummaryFacts terminal_summary_facts(const TerminalToolResult& record) {
  ChangeSummaryFacts facts;
  facts.command = trimmed(record.command);
  // Its seats are the paths it names, each of which reads as a seat of no path, status or blocks.
  facts.inspect_seats.assign(record.inspect_seats.size(), SummarySeat{});
  return facts;
}

}  // namespace quorvex::tools
