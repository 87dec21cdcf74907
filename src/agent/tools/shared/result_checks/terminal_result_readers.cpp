#include "agent/tools/shared/result_checks/terminal_result_readers.h"

#include "agent/core/arguments/tool_input.h"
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

}  // namespace

const records::RecordDescription<TerminalResultFacts>& describe(records::Tag<TerminalResultFacts>) {
  using records::Presence;
  static const auto description =
      records::RecordDescription<TerminalResultFacts>("TerminalResultFacts")
          .field("detectedUrls", &TerminalResultFacts::detected_urls, Presence::kDefaulted, read_non_blank_texts)
          .field("detected_urls", &TerminalResultFacts::detected_urls_snake, Presence::kDefaulted,
                 read_non_blank_texts)
          .field("terminalStatus", &TerminalResultFacts::terminal_status, Presence::kDefaulted, read_given_text)
          .field("status", &TerminalResultFacts::status, Presence::kDefaulted, read_given_text);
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
    const TerminalResultFacts result = read_tool_input_or_empty<TerminalResultFacts>(tool_result.body);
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
