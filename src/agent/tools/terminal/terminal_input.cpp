#include "agent/tools/terminal/terminal_input.h"

#include <utility>

#include "agent/core/arguments/tool_input.h"
#include "records/json_schema.h"

namespace quorvex::tools {

namespace {

constexpr const char* kSessionSlotText =
    "Optional TERMINAL STATUS board slot when two or more sessions are live. Omit when only one is live — "
    "architecture targets it.";

// The session fields: `session_id` offered, and `sessionId` only read.
template <class R>
records::RecordDescription<R>& with_session(records::RecordDescription<R>& description) {
  return description.field("session_id", &R::session_id, records::Presence::kDefaulted, read_session_id_or_empty)
      .explained(kSessionSlotText)
      .field("sessionId", &R::camel_session_id, records::Presence::kDefaulted, read_session_id_or_empty)
      .not_offered();
}

// The send's input.
template <class R>
records::RecordDescription<R>& with_send_input(records::RecordDescription<R>& description) {
  return description.field("input", &R::input, records::Presence::kDefaulted, read_trimmed_text_or_empty)
      .offered_required()
      .explained("Exact text to send to stdin. Include a trailing newline when submitting a prompt response.");
}

}  // namespace

const records::RecordDescription<TerminalRunInput>& describe(records::Tag<TerminalRunInput>) {
  using R = TerminalRunInput;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("TerminalRunInput")
          .field("command", &R::command, Presence::kDefaulted, read_trimmed_text_or_empty)
          .offered_required()
          .explained(
              "cwd persists across terminal.run calls — `cd <dir>` stays in effect for subsequent bare commands. "
              "To run from a subfolder, `cd <dir>` first, or prefix: `cd <dir> && <command>`. Workspace-root "
              "paths (`/src/foo`) are the bound folder. In zsh, quote globs: --include=\"*.js\" not "
              "--include=*.js. Example: npm run build.")
          .field("purpose", &R::purpose, Presence::kDefaulted, read_text_or_empty)
          .offered_required()
          .explained(
              "What answer are you hoping to gain from this terminal command? One concrete question the result "
              "should settle.")
          .field("background", &R::background, Presence::kDefaulted, read_flag_or_false)
          .explained(
              "Optional. Set true to keep a finite command running after this wake. Long-running commands "
              "background automatically.");
  return description;
}

const records::RecordDescription<TerminalStopInput>& describe(records::Tag<TerminalStopInput>) {
  static const auto description = [] {
    records::RecordDescription<TerminalStopInput> described("TerminalStopInput");
    return with_session(described);
  }();
  return description;
}

const records::RecordDescription<TerminalSendInput>& describe(records::Tag<TerminalSendInput>) {
  static const auto description = [] {
    records::RecordDescription<TerminalSendInput> described("TerminalSendInput");
    return with_send_input(with_session(described));
  }();
  return description;
}

std::string named_session(const TerminalStopInput& input) {
  return input.session_id.empty() ? input.camel_session_id : input.session_id;
}

std::string named_session(const TerminalSendInput& input) {
  return input.session_id.empty() ? input.camel_session_id : input.session_id;
}

}  // namespace quorvex::tools
