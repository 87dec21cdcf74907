#include "agent/tools/terminal/terminal_control_result.h"

#include "agent/core/result_outcome.h"
#include "agent/tools/shared/change_summary/change_summary.h"
#include "agent/tools/terminal/terminal_receipt_texts.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::tools {

const records::RecordDescription<TerminalControlResult>& describe(records::Tag<TerminalControlResult>) {
  using R = TerminalControlResult;
  static const auto description = records::RecordDescription<R>("TerminalControlResult")
                                      .required("terminalVerb", &R::terminal_verb)
                                      .required("sessionId", &R::session_id)
                                      .required("terminalStatus", &R::terminal_status)
                                      .defaulted("command", &R::command)
                                      .omit_when_empty()
                                      .defaulted("receiptText", &R::receipt_text)
                                      .omit_when_empty();
  return description;
}

void put_terminal_control_result(ToolResult& result, const TerminalControlResult& record) {
  // Named first: the loop would outlive a temporary whose members it walks.
  const Json members = records::to_json_value(record);
  for (const auto& [key, value] : members.items()) result.body[key] = value;
  ChangeSummaryFacts shown;
  shown.command = trimmed(record.command);
  shown.terminal_verb = trimmed(record.terminal_verb);
  TerminalControlTexts texts;
  texts.verb = trimmed(record.terminal_verb);
  texts.terminal_status = trimmed(record.terminal_status);
  texts.command = trimmed(record.command);
  texts.receipt_text = trimmed(record.receipt_text);
  const ResultOutcome outcome{.receipt_text = texts.receipt_text};
  result.answer = make_tool_answer(record, std::move(shown), std::move(texts), outcome);
}

const records::RecordDescription<TerminalControlObservation>& describe(records::Tag<TerminalControlObservation>) {
  using R = TerminalControlObservation;
  static const auto description = records::RecordDescription<R>("TerminalControlObservation")
                                      .required("kind", &R::kind)
                                      .required("sessionId", &R::session_id)
                                      .required("terminalStatus", &R::terminal_status)
                                      .required("command", &R::command);
  return description;
}

TerminalControlObservation terminal_control_observation(std::string_view call_name,
                                                        const TerminalControlResult& record) {
  return {std::string(call_name), record.session_id, record.terminal_status, record.command};
}

}  // namespace quorvex::tools
