#include "agent/tools/terminal/terminal_stamp.h"

#include <limits>

#include "support/text.h"

namespace quorvex::tools {

namespace {

bool is_text(const Json* value) { return value != nullptr && value->is_string(); }

bool is_non_negative_integer(const Json* value) {
  return value != nullptr &&
         (value->is_number_unsigned() || (value->is_number_integer() && value->get<std::int64_t>() >= 0));
}

bool is_signed_64(const Json* value) {
  if (value == nullptr || !value->is_number_integer()) return false;
  return !value->is_number_unsigned() ||
         value->get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}

// The first member when present (whatever its type), else the second.
const Json* member_or(const Json& object, const char* first, const char* second) {
  const Json* value = find_member(object, first);
  return value != nullptr ? value : find_member(object, second);
}

std::string text_or_empty(const Json& entry, const char* key) {
  const Json* value = find_member(entry, key);
  return is_text(value) ? value->get<std::string>() : std::string();
}

}  // namespace

void stamp_terminal_entry(Json& entry, const Json& boundary) {
  const auto copy_text = [&](const char* to, const Json* from) {
    if (is_text(from)) entry[to] = *from;
  };
  copy_text("terminalStatus", find_member(boundary, "status"));
  copy_text("terminalReason", find_member(boundary, "reason"));
  copy_text("cwd", find_member(boundary, "cwd"));
  copy_text("sessionId", member_or(boundary, "sessionId", "session_id"));
  if (const Json* pid = find_member(boundary, "pid"); is_non_negative_integer(pid)) entry["pid"] = *pid;
  if (const Json* urls = find_member(boundary, "detectedUrls")) entry["detectedUrls"] = *urls;
  if (const Json* code = member_or(boundary, "exitCode", "exit_code"); is_signed_64(code))
    entry["exitCode"] = *code;
  if (const Json* errors = find_member(boundary, "runAppBuildErrors")) entry["runAppBuildErrors"] = *errors;
  copy_text("stdinPolicy", find_member(boundary, "stdinPolicy"));
  copy_text("spawnModality", find_member(boundary, "spawnModality"));
  copy_text("runAppBuildStatus", find_member(boundary, "runAppBuildStatus"));
  copy_text("terminalIntent", find_member(boundary, "intent"));
}

void stamp_native_terminal_state(WindowTerminalHosts& hosts, const std::optional<std::string>& window_label,
                                 const std::string& chat_id, Json& document) {
  if (!window_label || trim_white_space(*window_label).empty()) return;
  const std::string chat = trimmed(chat_id);
  if (chat.empty()) return;
  auto host = hosts.find(*window_label);
  if (!host || !document.is_object()) return;
  auto results = document.find("results");
  if (results == document.end() || !results->is_array()) return;
  for (Json& entry : *results) {
    if (!entry.is_object() || text_or_empty(entry, "wireKind") != "terminal") continue;
    std::string session_id = trimmed(text_or_empty(entry, "sessionId"));
    if (session_id.empty()) {
      const std::string command = is_text(find_member(entry, "sanitizedCommand"))
                                      ? text_or_empty(entry, "sanitizedCommand")
                                      : text_or_empty(entry, "command");
      auto found = host->find_chat_session_by_command(trimmed(command), chat);
      if (!found || found->empty()) continue;
      session_id = *found;
    }
    entry["sessionId"] = session_id;
    auto packet = host->poll_terminal_session(session_id);
    if (!packet.ok() || !*packet) continue;
    Json parsed = Json::parse(**packet, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !parsed.is_object()) continue;
    const Json* boundary = find_member(parsed, "boundary");
    if (boundary == nullptr || !boundary->is_object()) continue;
    stamp_terminal_entry(entry, *boundary);
  }
}

}  // namespace quorvex::tools
