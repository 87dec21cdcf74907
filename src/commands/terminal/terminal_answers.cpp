#include "commands/terminal/terminal_answers.h"

#include "records/codec.h"
#include "records/record_json.h"

namespace quorvex::commands {

const records::RecordDescription<TerminalStarted>& describe(records::Tag<TerminalStarted>) {
  using R = TerminalStarted;
  static const auto description = records::RecordDescription<R>("TerminalStarted")
                                      .required("sessionId", &R::session_id)
                                      .required("initialStatus", &R::initial_status);
  return description;
}

const records::RecordDescription<TerminalListed>& describe(records::Tag<TerminalListed>) {
  using R = TerminalListed;
  static const auto description = records::RecordDescription<R>("TerminalListed")
                                      .required("sessionId", &R::session_id)
                                      .required("status", &R::status)
                                      .required("command", &R::command);
  return description;
}

const records::RecordDescription<JailVerdict>& describe(records::Tag<JailVerdict>) {
  using R = JailVerdict;
  static const auto description = records::RecordDescription<R>("JailVerdict")
                                      .required("kind", &R::kind)
                                      .optional("reason", &R::reason)
                                      .optional("paths", &R::paths);
  return description;
}

Json terminal_started_json(const TerminalStarted& started) { return records::to_json_value(started); }

Json terminal_listed_json(const TerminalListed& listed) { return records::to_json_value(listed); }

}  // namespace quorvex::commands
