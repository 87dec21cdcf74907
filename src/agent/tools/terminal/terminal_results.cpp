#include "agent/tools/terminal/terminal_results.h"

#include <optional>
#include <utility>
#include <vector>

#include "records/description.h"
#include "records/record_json.h"
#include "support/text.h"
#include "agent/core/arguments/tool_input.h"
#include "agent/core/read_in_answer.h"
#include "agent/core/result_outcome.h"
#include "agent/core/tool_result.h"
#include "agent/tools/shared/change_summary/change_summary.h"
#include "agent/tools/terminal/terminal_receipt_texts.h"
#include "agent/tools/shared/terminal_results/terminal_result_readers.h"

namespace quorvex::tools {

namespace {

using records::Presence;

// What a failure result shows of the call's arguments: its command, trimmed.
struct TerminalFailureArguments {
  std::string command;
};

const records::RecordDescription<TerminalFailureArguments>& describe(records::Tag<TerminalFailureArguments>) {
  using R = TerminalFailureArguments;
  static const auto description = records::RecordDescription<R>("TerminalFailureArguments")
                                      .field("command", &R::command, Presence::kDefaulted,
                                             read_trimmed_text_or_empty);
  return description;
}

// The members a terminal_run failure adds to the result's head.
struct TerminalFailureMembers {
  std::string command;
  std::string error;
  std::string terminal_status = "failed";
};

const records::RecordDescription<TerminalFailureMembers>& describe(records::Tag<TerminalFailureMembers>) {
  using R = TerminalFailureMembers;
  static const auto description = records::RecordDescription<R>("TerminalFailureMembers")
                                      .required("command", &R::command)
                                      .required("error", &R::error)
                                      .required("terminalStatus", &R::terminal_status);
  return description;
}

// The members a terminal_send or terminal_stop failure adds to the result's head.
struct TerminalControlFailureMembers {
  std::string terminal_verb;
  std::string error;
};

const records::RecordDescription<TerminalControlFailureMembers>& describe(
    records::Tag<TerminalControlFailureMembers>) {
  using R = TerminalControlFailureMembers;
  static const auto description = records::RecordDescription<R>("TerminalControlFailureMembers")
                                      .required("terminalVerb", &R::terminal_verb)
                                      .required("error", &R::error);
  return description;
}



// The result's head with the record's members after it.
template <class T>
void add_members(ToolResult& result, const T& members) {
  if (!result.body.is_object()) result.body = Json::object();
  result.body.update(records::to_json_value(members));
}

}  // namespace

const records::RecordDescription<TerminalReceiptFields>& describe(records::Tag<TerminalReceiptFields>) {
  using R = TerminalReceiptFields;
  static const auto description = records::RecordDescription<R>("TerminalReceiptFields")
                                      .required("kind", &R::kind)
                                      .required("command", &R::command)
                                      .required("terminalStatus", &R::terminal_status)
                                      .required("terminalIntent", &R::terminal_intent)
                                      .required("sessionId", &R::session_id)
                                      .required("resultClassification", &R::result_classification)
                                      .required("followupFixCommand", &R::followup_fix_command)
                                      .required("purposeSettlement", &R::purpose_settlement)
                                      .required("purposeAnswer", &R::purpose_answer)
                                      .required("detectedUrls", &R::detected_urls)
                                      .required("stdinPolicy", &R::stdin_policy)
                                      .required("spawnModality", &R::spawn_modality)
                                      .defaulted("stdout", &R::stdout_text)
                                      .omit_when_empty()
                                      .defaulted("stderr", &R::stderr_text)
                                      .omit_when_empty()
                                      .optional("summary", &R::summary)
                                      .omit_when_absent();
  return description;
}

const records::RecordDescription<BlockedDecisionInput>& describe(records::Tag<BlockedDecisionInput>) {
  using R = BlockedDecisionInput;
  static const auto description = records::RecordDescription<R>("BlockedDecisionInput")
                                      .required("command", &R::command)
                                      .required("status", &R::status)
                                      .required("recentOutput", &R::recent_output)
                                      .required("attempt", &R::attempt)
                                      .required("maxAttempts", &R::max_attempts);
  return description;
}

ToolResult build_terminal_failure_result(const ToolCall& call, std::string_view message) {
  ToolResult result = tool_result_head(call, "terminal");
  TerminalFailureArguments arguments = read_tool_input<TerminalFailureArguments>(call.arguments).value_or({});
  add_members(result, TerminalFailureMembers{std::move(arguments.command), std::string(message)});
  result.answer = read_in_terminal_run_answer(result);
  return result;
}

ToolResult build_terminal_control_failure_result(const ToolCall& call, std::string_view verb,
                                                 std::string_view message) {
  ToolResult result = tool_result_head(call, "terminal_control");
  add_members(result, TerminalControlFailureMembers{std::string(verb), std::string(message)});
  result.answer = read_in_terminal_control_answer(result);
  return result;
}

std::shared_ptr<const ToolAnswer> read_in_terminal_run_answer(const ToolResult& result) {
  return read_in_answer_of<TerminalResultFacts, ChangeSummaryFacts>(result);
}

std::shared_ptr<const ToolAnswer> read_in_terminal_control_answer(const ToolResult& result) {
  return read_in_answer_of<ChangeSummaryFacts, TerminalControlTexts>(result);
}

TerminalReceiptFields build_terminal_receipt_fields(const TerminalToolResult& record) {
  TerminalReceiptFields fields;
  fields.kind = record.name;
  fields.command = record.command;
  fields.terminal_status = record.terminal_status;
  fields.terminal_intent = record.terminal_intent;
  fields.session_id = record.session_id;
  fields.result_classification = record.result_classification;
  fields.followup_fix_command = record.followup_fix_command;
  fields.purpose_settlement = record.purpose_settlement;
  fields.purpose_answer = record.summary;
  fields.detected_urls = record.detected_urls;
  fields.stdin_policy = record.stdin_policy;
  fields.spawn_modality = record.spawn_modality;
  fields.stdout_text = record.stdout_text;
  fields.stderr_text = record.stderr_text;
  if (!trim_white_space(record.summary).empty()) fields.summary = record.summary;
  return fields;
}

BlockedDecisionInput build_blocked_decision_input(std::string_view command, const TerminalEvent& event,
                                                  int attempt) {
  return {std::string(command), event.status, event.recent_output, attempt};
}

}  // namespace quorvex::tools
