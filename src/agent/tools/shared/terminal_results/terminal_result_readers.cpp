#include "agent/tools/shared/terminal_results/terminal_result_readers.h"

#include "agent/core/arguments/tool_input.h"
#include "agent/core/read_in_answer.h"
#include <cstdint>
#include <limits>

#include "support/json.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

records::ReadStatus read_non_blank_texts(records::Deserializer& from, std::vector<std::string>& out) {
  Json list;
  if (records::ReadStatus status = from.any(list); !status.ok()) return status;
  out.clear();
  if (!list.is_array()) return {};
  for (const Json& item : list) {
    if (!item.is_string()) continue;
    std::string url = trimmed(item.get_ref<const std::string&>());
    if (!url.empty()) out.push_back(std::move(url));
  }
  return {};
}

records::ReadStatus read_given_text(records::Deserializer& from, std::optional<std::string>& out) {
  std::string text;
  if (records::ReadStatus status = read_text_or_empty(from, text); !status.ok()) return status;
  out = std::move(text);
  return {};
}

bool is_non_zero_exit_code(const Json& code) {
  if (code.is_number_unsigned()) {
    const auto value = code.get<std::uint64_t>();
    return value != 0 && value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  }
  if (code.is_number_integer()) return code.get<std::int64_t>() != 0;
  return false;  // fractions (1.0 included), texts, null and the rest do not count
}

records::ReadStatus read_exit_code(records::Deserializer& from, std::optional<bool>& out) {
  Json code;
  if (records::ReadStatus status = from.any(code); !status.ok()) return status;
  out = is_non_zero_exit_code(code);
  return {};
}

}  // namespace

const records::RecordDescription<TerminalResultFacts>& describe(records::Tag<TerminalResultFacts>) {
  using records::Presence;
  static const auto description =
      records::RecordDescription<TerminalResultFacts>("TerminalResultFacts")
          .field("detectedUrls", &TerminalResultFacts::detected_urls, Presence::kDefaulted, read_non_blank_texts)
          .field("detected_urls", &TerminalResultFacts::detected_urls_snake, Presence::kDefaulted,
                 read_non_blank_texts)
          .field("terminalStatus", &TerminalResultFacts::terminal_status, Presence::kDefaulted, read_given_text)
          .field("status", &TerminalResultFacts::status, Presence::kDefaulted, read_given_text)
          .field("rejected", &TerminalResultFacts::rejected, Presence::kDefaulted, read_flag_or_false)
          .field("terminalReason", &TerminalResultFacts::terminal_reason, Presence::kDefaulted,
                 read_trimmed_text_or_empty)
          .field("reason", &TerminalResultFacts::reason, Presence::kDefaulted, read_trimmed_text_or_empty)
          .field("runAppBuildStatus", &TerminalResultFacts::run_app_build_status, Presence::kDefaulted,
                 read_trimmed_text_or_empty)
          .field("run_app_build_status", &TerminalResultFacts::run_app_build_status_snake, Presence::kDefaulted,
                 read_trimmed_text_or_empty)
          .field("exitCode", &TerminalResultFacts::exit_code_non_zero, Presence::kDefaulted, read_exit_code)
          .field("exit_code", &TerminalResultFacts::exit_code_snake_non_zero, Presence::kDefaulted,
                 read_exit_code);
  return description;
}

std::string first_detected_url(const TerminalResultFacts& result) {
  if (!result.detected_urls.empty()) return result.detected_urls.front();
  return result.detected_urls_snake.empty() ? std::string() : result.detected_urls_snake.front();
}

bool is_terminal_still_live(const TerminalResultFacts& result) {
  std::string status(trim_white_space(result.terminal_status.value_or("")));
  if (status.empty()) status = trim_white_space(result.status.value_or(""));
  return status == "running" || status == "detached" || status == "ready_background" ||
         status == "blocked_for_input";
}

std::string running_terminal_url(std::span<const ToolResult> results) {
  for (const ToolResult& tool_result : results) {
    const AnswerRecord<TerminalResultFacts> kept(tool_result);
    const TerminalResultFacts& result = *kept;
    const std::optional<std::string>& status = result.terminal_status ? result.terminal_status : result.status;
    if (!status) continue;
    const std::string state = ascii_lower(trim_white_space(*status));
    if (state != "running" && state != "ready_background") continue;
    std::string url = first_detected_url(result);
    if (!url.empty()) return url;
  }
  return "";
}

}  // namespace quorvex::tools
