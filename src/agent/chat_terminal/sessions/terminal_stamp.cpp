#include "agent/chat_terminal/sessions/terminal_stamp.h"

#include <optional>
#include <utility>

#include "records/description.h"
#include "records/record_json.h"
#include "support/text.h"
#include "agent/core/arguments/tool_input.h"

namespace quorvex::tools {

namespace {

using records::Presence;

// What finds a result's session: its id, else its command (the sanitized one when it is a text).
struct StampedEntry {
  std::string session_id;
  std::optional<std::string> sanitized_command;
  std::string command;
};

const records::RecordDescription<StampedEntry>& describe(records::Tag<StampedEntry>) {
  using R = StampedEntry;
  static const auto description =
      records::RecordDescription<R>("StampedEntry")
          .field("sessionId", &R::session_id, Presence::kDefaulted, read_text_or_empty)
          .field("sanitizedCommand", &R::sanitized_command, Presence::kDefaulted, read_text_or_none)
          .field("command", &R::command, Presence::kDefaulted, read_text_or_empty);
  return description;
}

// The session a result was found to run in, stamped over its members before its state is.
struct SessionStamp {
  std::string session_id;
};

const records::RecordDescription<SessionStamp>& describe(records::Tag<SessionStamp>) {
  static const auto description =
      records::RecordDescription<SessionStamp>("SessionStamp").required("sessionId", &SessionStamp::session_id);
  return description;
}

}  // namespace

const records::RecordDescription<BuildErrorStamp>& describe(records::Tag<BuildErrorStamp>) {
  using R = BuildErrorStamp;
  static const auto description = records::RecordDescription<R>("BuildErrorStamp")
                                      .required("kind", &R::kind)
                                      .required("path", &R::path)
                                      .required("line", &R::line);
  return description;
}

const records::RecordDescription<TerminalStamp>& describe(records::Tag<TerminalStamp>) {
  using R = TerminalStamp;
  static const auto description = records::RecordDescription<R>("TerminalStamp")
                                      .required("terminalStatus", &R::terminal_status)
                                      .required("terminalReason", &R::terminal_reason)
                                      .required("cwd", &R::cwd)
                                      .required("sessionId", &R::session_id)
                                      .optional("pid", &R::pid)
                                      .omit_when_absent()
                                      .required("detectedUrls", &R::detected_urls)
                                      .optional("exitCode", &R::exit_code)
                                      .omit_when_absent()
                                      .required("runAppBuildErrors", &R::run_app_build_errors)
                                      .required("stdinPolicy", &R::stdin_policy)
                                      .required("spawnModality", &R::spawn_modality)
                                      .required("runAppBuildStatus", &R::run_app_build_status)
                                      .required("terminalIntent", &R::terminal_intent);
  return description;
}

TerminalStamp terminal_stamp_of(const TerminalEvent& event) {
  TerminalStamp stamp;
  stamp.terminal_status = event.status;
  stamp.terminal_reason = event.reason;
  stamp.cwd = event.cwd;
  stamp.session_id = event.session_id;
  stamp.pid = event.pid;
  stamp.detected_urls = event.detected_urls;
  stamp.exit_code = event.exit_code;
  for (const RunAppBuildError& error : event.run_app_build_errors) {
    stamp.run_app_build_errors.push_back(BuildErrorStamp{error.kind, error.path, error.line});
  }
  stamp.stdin_policy = event.stdin_policy;
  stamp.spawn_modality = event.spawn_modality;
  stamp.run_app_build_status = event.run_app_build_status;
  stamp.terminal_intent = event.intent;
  return stamp;
}

void stamp_native_terminal_state(WindowTerminalHosts& hosts, const std::optional<std::string>& window_label,
                                 const std::string& chat_id, std::vector<ToolResult>& results,
                                 const StampedRuns& runs) {
  if (!window_label || trim_white_space(*window_label).empty()) return;
  const std::string chat = trimmed(chat_id);
  if (chat.empty()) return;
  auto host = hosts.find(*window_label);
  if (!host) return;
  for (ToolResult& result : results) {
    Json& entry = result.body;
    if (!entry.is_object() || result.wire_kind != "terminal") continue;
    if (runs && !runs(result)) continue;
    const StampedEntry stamped = records::read_from_value<StampedEntry>(entry).value_or(StampedEntry{});
    std::string session_id = trimmed(stamped.session_id);
    if (session_id.empty()) {
      const std::string& command = stamped.sanitized_command ? *stamped.sanitized_command : stamped.command;
      auto found = host->find_chat_session_by_command(trimmed(command), chat);
      if (!found || found->empty()) continue;
      session_id = *found;
    }
    entry.update(records::to_json_value(SessionStamp{session_id}));
    auto report = host->poll_terminal_session(session_id);
    if (report.ok() && *report) entry.update(records::to_json_value(terminal_stamp_of((*report)->event)));
    // The members now say what the session is, no longer what the run answered: its answer is read of them,
    // as one read in from JSON is.
    result.answer = read_in_tool_answer(result);
  }
}

}  // namespace quorvex::tools
