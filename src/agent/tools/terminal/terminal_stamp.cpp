#include "agent/tools/terminal/terminal_stamp.h"

#include "records/member_readers.h"
#include "support/text.h"

namespace quorvex::tools {

namespace {

bool is_text(const Json* value) { return value != nullptr && value->is_string(); }

Json build_errors_value(const std::vector<RunAppBuildError>& errors) {
  Json list = Json::array();
  for (const RunAppBuildError& error : errors) {
    list.push_back(Json{{"kind", error.kind}, {"path", error.path}, {"line", error.line}});
  }
  return list;
}

}  // namespace

void stamp_terminal_entry(Json& entry, const TerminalEvent& event) {
  entry["terminalStatus"] = event.status;
  entry["terminalReason"] = event.reason;
  entry["cwd"] = event.cwd;
  entry["sessionId"] = event.session_id;
  if (event.pid) entry["pid"] = *event.pid;
  entry["detectedUrls"] = event.detected_urls;
  if (event.exit_code) entry["exitCode"] = *event.exit_code;
  entry["runAppBuildErrors"] = build_errors_value(event.run_app_build_errors);
  entry["stdinPolicy"] = event.stdin_policy;
  entry["spawnModality"] = event.spawn_modality;
  entry["runAppBuildStatus"] = event.run_app_build_status;
  entry["terminalIntent"] = event.intent;
}

void stamp_native_terminal_state(WindowTerminalHosts& hosts, const std::optional<std::string>& window_label,
                                 const std::string& chat_id, std::vector<ToolResult>& results) {
  if (!window_label || trim_white_space(*window_label).empty()) return;
  const std::string chat = trimmed(chat_id);
  if (chat.empty()) return;
  auto host = hosts.find(*window_label);
  if (!host) return;
  for (ToolResult& result : results) {
    Json& entry = result.body;
    if (!entry.is_object() || result.wire_kind != "terminal") continue;
    std::string session_id = trimmed(records::exact_string_member(entry, "sessionId"));
    if (session_id.empty()) {
      const std::string command = is_text(find_member(entry, "sanitizedCommand"))
                                      ? records::exact_string_member(entry, "sanitizedCommand")
                                      : records::exact_string_member(entry, "command");
      auto found = host->find_chat_session_by_command(trimmed(command), chat);
      if (!found || found->empty()) continue;
      session_id = *found;
    }
    entry["sessionId"] = session_id;
    auto report = host->poll_terminal_session(session_id);
    if (!report.ok() || !*report) continue;
    stamp_terminal_entry(entry, (*report)->event);
  }
}

}  // namespace quorvex::tools
