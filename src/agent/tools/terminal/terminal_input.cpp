#include "agent/tools/terminal/terminal_input.h"

#include <utility>

#include "agent/core/arguments/tool_argument_readers.h"
#include "agent/core/arguments/tool_input.h"
#include "records/json_schema.h"

namespace quorvex::tools {

namespace {

constexpr const char* kSessionSlotText =
    "Optional TERMINAL STATUS board slot when two or more sessions are live. Omit when only one is live — "
    "architecture targets it.";

// The session a value names, read as the `session_id` argument is.
records::ReadStatus read_session_name(records::Deserializer& from, std::string& out) {
  Json value;
  if (records::ReadStatus status = from.any(value); !status.ok()) return status;
  out = parse_session_id_arg(Json{{"session_id", std::move(value)}});
  return {};
}

// The input read as its record; arguments that are not an object, or (never, as every field is
// read loosely) fail to read, give the empty input.
template <class T>
T read_loosely(const Json& arguments) {
  Result<T> read = read_tool_input<T>(arguments);
  return read.ok() ? std::move(read).value() : T{};
}

// A session named by neither spelling of the record is looked for under the other one.
template <class T>
T with_session_fallback(T input, const Json& arguments) {
  if (input.session_id.empty() && arguments.is_object()) input.session_id = parse_session_id_arg(arguments);
  return input;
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
  using R = TerminalStopInput;
  using records::Presence;
  static const auto description = records::RecordDescription<R>("TerminalStopInput")
                                      .field("session_id", &R::session_id, Presence::kDefaulted, read_session_name)
                                      .explained(kSessionSlotText);
  return description;
}

const records::RecordDescription<TerminalSendInput>& describe(records::Tag<TerminalSendInput>) {
  using R = TerminalSendInput;
  using records::Presence;
  static const auto description =
      records::RecordDescription<R>("TerminalSendInput")
          .field("session_id", &R::session_id, Presence::kDefaulted, read_session_name)
          .explained(kSessionSlotText)
          .field("input", &R::input, Presence::kDefaulted, read_trimmed_text_or_empty)
          .offered_required()
          .explained("Exact text to send to stdin. Include a trailing newline when submitting a prompt response.");
  return description;
}

TerminalRunInput read_terminal_run_input(const Json& arguments) {
  return read_loosely<TerminalRunInput>(arguments);
}

TerminalStopInput read_terminal_stop_input(const Json& arguments) {
  return with_session_fallback(read_loosely<TerminalStopInput>(arguments), arguments);
}

TerminalSendInput read_terminal_send_input(const Json& arguments) {
  return with_session_fallback(read_loosely<TerminalSendInput>(arguments), arguments);
}

Json terminal_run_schema() { return records::json_schema(describe(records::Tag<TerminalRunInput>{})); }
Json terminal_send_schema() { return records::json_schema(describe(records::Tag<TerminalSendInput>{})); }
Json terminal_stop_schema() { return records::json_schema(describe(records::Tag<TerminalStopInput>{})); }

}  // namespace quorvex::tools
