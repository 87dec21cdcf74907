#include "terminal/run_result.h"

#include <charconv>
#include <regex>

#include "records/record_json.h"
#include "support/text.h"
#include "terminal/command_intent.h"
#include "terminal/text_helpers.h"

namespace quorvex::terminal {

namespace {

const std::vector<std::regex>& diagnostic_patterns() {
  static const std::vector<std::regex> patterns{
      std::regex(R"(╭─\[\s*([^:\]]+):(\d+):(\d+)\s*\])"),
      std::regex(R"(-->\s+(\S+):(\d+):(\d+))"),
      std::regex(R"(([-A-Za-z0-9_./]+\.[A-Za-z0-9]+):(\d+):(\d+))"),
      std::regex(R"(([-A-Za-z0-9_./]+\.[A-Za-z0-9]+)\((\d+),(\d+)\))"),
  };
  return patterns;
}

std::uint32_t parse_line_number(std::string_view digits) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return value;
}

void push_parse_error(std::vector<ParseErrorRecord>& records, std::string_view path, std::uint32_t line) {
  const std::string trimmed_path = trimmed(path);
  if (trimmed_path.empty() || line == 0) return;
  for (const auto& record : records) {
    if (record.path == trimmed_path && record.line == line) return;
  }
  records.push_back(ParseErrorRecord{"parse_error", trimmed_path, line});
}

}  // namespace

void append_compiler_diagnostics(std::string_view text, std::vector<ParseErrorRecord>& records,
                                 std::size_t limit) {
  for (const auto& pattern : diagnostic_patterns()) {
    for (std::cregex_iterator it(text.data(), text.data() + text.size(), pattern), end; it != end; ++it) {
      if (records.size() >= limit) return;
      const auto& match = *it;
      push_parse_error(
          records, std::string_view(match[1].first, static_cast<std::size_t>(match[1].length())),
          parse_line_number(std::string_view(match[2].first, static_cast<std::size_t>(match[2].length()))));
    }
  }
}

std::vector<ParseErrorRecord> extract_compiler_diagnostics(std::string_view text) {
  std::vector<ParseErrorRecord> records;
  append_compiler_diagnostics(text, records, static_cast<std::size_t>(-1));
  return records;
}

bool is_build_run(std::string_view command) {
  if (is_build_command(command)) return true;
  if (const auto script = parse_package_script(command); script && script->program == "tsc") return true;
  const std::string lower = ascii_lower(command);
  for (const std::string_view build : {"cargo check", "go build", "go vet"}) {
    if (lower.find(build) != std::string::npos) return true;
  }
  return false;
}

RunAppBuildCheck evaluate_run_app_scan(bool has_url, const std::vector<ParseErrorRecord>& diagnostics,
                                       std::optional<std::chrono::steady_clock::time_point> url_first_seen_at,
                                       std::chrono::steady_clock::time_point now) {
  if (!has_url) return RunAppBuildCheck{"pending", false, std::nullopt, {}};
  const auto first_seen = url_first_seen_at.value_or(now);
  if (!diagnostics.empty()) return RunAppBuildCheck{"failed", true, first_seen, diagnostics};
  const bool up_long_enough = now >= first_seen && now - first_seen >= kRunAppReadyAfter;
  if (up_long_enough) return RunAppBuildCheck{"ready", true, first_seen, {}};
  return RunAppBuildCheck{"pending", false, first_seen, {}};
}

RunAppBuildCheck evaluate_run_app_build(
    std::string_view output, std::optional<std::chrono::steady_clock::time_point> url_first_seen_at,
    std::chrono::steady_clock::time_point now) {
  const bool has_url = !extract_urls(output).empty();
  return evaluate_run_app_scan(
      has_url, has_url ? extract_compiler_diagnostics(output) : std::vector<ParseErrorRecord>{},
      url_first_seen_at, now);
}

std::string boundary_reason(std::string_view status, std::string_view build_status, bool has_urls) {
  if (status == "failed" || status == "completed") return "process_exited";
  if (status == "stopped") return "stopped";
  if (status == "ready_background") {
    if (build_status == "failed") return "run_app_build_failed";
    return has_urls ? "app_url_detected" : "long_running_ready_timeout";
  }
  if (status == "blocked_for_input") return "stdin_quiet_after_output";
  return "running_boundary_timeout";
}

bool is_terminal_result_settled(const TerminalEvent& event) { return event.status != "running"; }

Status check_session_chat(const std::optional<std::string>& session_chat,
                          std::optional<std::string_view> caller_chat_id) {
  if (!caller_chat_id) return {};
  const std::string_view caller = trim_white_space(*caller_chat_id);
  if (caller.empty()) return {};
  if (!session_chat || trim_white_space(*session_chat) != caller) return Err(std::string(kNotBoundToChat));
  return {};
}

std::string boundary_report_json(const BoundaryReport& report) {
  const BoundaryReport valid{to_valid_utf8(report.text), with_valid_utf8(report.event)};
  return records::write_json_text(valid).value_or(std::string("{}"));
}

}  // namespace quorvex::terminal
