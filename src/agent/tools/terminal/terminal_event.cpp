#include "agent/tools/terminal/terminal_event.h"

#include <limits>

#include "support/text.h"
#include "agent/tools/lists/record_lists.h"

namespace quorvex::tools {

namespace {

std::string text_member(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The low 32 bits of an integer that fits a signed 64-bit value.
std::optional<std::int32_t> exit_code_member(const Json& object) {
  auto it = object.find("exitCode");
  if (it == object.end()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
  }
  if (it->is_number_integer()) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(it->get<std::int64_t>()));
  }
  return std::nullopt;
}

// The low 32 bits of a non-negative integer.
std::optional<std::uint32_t> pid_member(const Json& object) {
  auto it = object.find("pid");
  if (it == object.end()) return std::nullopt;
  if (it->is_number_unsigned()) return static_cast<std::uint32_t>(it->get<std::uint64_t>());
  if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
    return static_cast<std::uint32_t>(it->get<std::int64_t>());
  }
  return std::nullopt;
}

}  // namespace

std::optional<RunAppBuildError> read_run_app_build_error(const Json& value) {
  if (!value.is_object()) return std::nullopt;
  auto path = value.find("path");
  if (path == value.end() || !path->is_string()) return std::nullopt;
  RunAppBuildError error;
  error.path = trimmed(path->get<std::string>());
  if (error.path.empty()) return std::nullopt;
  auto line = value.find("line");
  if (line == value.end() || !line->is_number_integer()) return std::nullopt;
  if (line->is_number_unsigned()) {
    const auto number = line->get<std::uint64_t>();
    if (number == 0 || number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    error.line = static_cast<std::uint32_t>(number);
  } else {
    const auto number = line->get<std::int64_t>();
    if (number <= 0 || number > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
    error.line = static_cast<std::uint32_t>(number);
  }
  auto kind = value.find("kind");
  error.kind = kind != value.end() && kind->is_string() ? kind->get<std::string>() : "parse_error";
  return error;
}

Result<TerminalEvent> parse_terminal_event(std::string_view packet) {
  Json parsed;
  try {
    parsed = Json::parse(packet);
  } catch (const Json::exception& error) {
    return Err(std::string("terminal packet parse: ") + error.what());
  }
  if (!parsed.is_object()) return Err("terminal packet missing boundary");
  auto boundary = parsed.find("boundary");
  if (boundary == parsed.end()) return Err("terminal packet missing boundary");
  TerminalEvent event;
  if (!boundary->is_object()) return event;
  const Json& b = *boundary;
  event.status = text_member(b, "status");
  event.reason = text_member(b, "reason");
  event.command = text_member(b, "command");
  event.cwd = text_member(b, "cwd");
  event.session_id = text_member(b, "sessionId");
  event.intent = text_member(b, "intent");
  event.exit_code = exit_code_member(b);
  if (auto urls = b.find("detectedUrls"); urls != b.end() && urls->is_array()) {
    for (const Json& url : *urls) {
      if (url.is_string()) event.detected_urls.push_back(url.get<std::string>());
    }
  }
  event.recent_output = text_member(b, "recentOutput");
  event.run_app_build_status = text_member(b, "runAppBuildStatus");
  if (auto errors = b.find("runAppBuildErrors"); errors != b.end()) {
    event.run_app_build_errors = collect_build_errors(*errors);
  }
  event.stdin_policy = text_member(b, "stdinPolicy");
  event.spawn_modality = text_member(b, "spawnModality");
  event.pid = pid_member(b);
  return event;
}

}  // namespace quorvex::tools
