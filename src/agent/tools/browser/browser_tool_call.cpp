#include "agent/tools/browser/browser_tool_call.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

#include "support/text.h"
#include "agent/core/agent_tool_registry.h"
#include "agent/core/arguments/tool_argument_readers.h"
#include "agent/tools/browser/browser_action_delay.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {
namespace {

constexpr std::int64_t kDefaultScrollPx = 600;
constexpr double kDefaultWaitSeconds = 1.0;

std::string canonical_name(const ToolCall& call) {
  std::string name = trimmed(call.name);
  if (auto canonical = canonical_tool_wire_name(name)) return *canonical;
  return name;
}

// The argument as written when it is a text; empty otherwise.
std::string raw_text_arg(const Json& arguments, std::string_view key) {
  const Json* value = find_member(arguments, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::optional<std::string> present(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

bool is_action(std::string_view action, std::string_view name) { return ascii_lower(action) == name; }

double wait_seconds(const Json& arguments) {
  const Json* value = find_member(arguments, "seconds");
  if (value == nullptr) return kDefaultWaitSeconds;
  if (value->is_number()) return value->get<double>();
  if (!value->is_string()) return kDefaultWaitSeconds;
  std::string_view text = trim_white_space(value->get_ref<const std::string&>());
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double read = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(read))
    return kDefaultWaitSeconds;
  return read;
}

bool is_true(const Json& arguments, std::string_view key) {
  const Json* value = find_member(arguments, key);
  return value && value->is_boolean() && value->get<bool>();
}

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

Json count_or_null(const std::optional<std::uint64_t>& count) { return count ? Json(*count) : Json(nullptr); }

}  // namespace

std::string browser_tool_action(const ToolCall& call) {
  const std::string name = canonical_name(call);
  if (name == "browser_webmcp") return "webmcp";
  if (name == "browser_inspect_page") return "inspect_page";
  std::string action = raw_text_arg(call.arguments, "action");
  if (!action.empty()) return action;
  if (name.size() > 7 && (name.starts_with("browser_") || name.starts_with("browser."))) return name.substr(8);
  return name;
}

browser::BrowserActionRequest browser_action_request(const ToolCall& call, std::string chat_key) {
  const Json& arguments = call.arguments;
  browser::BrowserActionRequest request;
  request.action = browser_tool_action(call);
  request.chat_key = std::move(chat_key);
  request.url = present(json_string_field_or_empty(arguments, "url"));
  request.text = present(json_string_field_or_empty(arguments, "text"));
  const std::string target = json_string_field_or_empty(arguments, "target");
  const std::string selector = json_string_field_or_empty(arguments, "selector");
  if (is_action(request.action, "webmcp")) {
    request.target = present(json_string_field_or_empty(arguments, "tool"));
    if (const Json* given = find_member(arguments, "arguments"); given && given->is_object())
      request.webmcp_arguments = given->dump();
  } else {
    request.target = present(target.empty() ? selector : target);
  }
  if (is_action(request.action, "scroll")) request.scroll_selector = present(selector.empty() ? target : selector);
  request.amount = json_number_arg(arguments, "amount_px").value_or(kDefaultScrollPx);
  request.seconds = wait_seconds(arguments);
  request.submit = is_true(arguments, "submit");
  request.full_page = is_true(arguments, "full_page");
  request.delay_ms = static_cast<std::uint64_t>(browser_action_delay_ms(request.action, arguments));
  return request;
}

BrowserToolAnswer browser_tool_answer(const ToolCall& call, const std::string& action,
                                      const browser::BrowserActionOutcome& outcome) {
  const std::string failure = outcome.error.value_or("");
  BrowserToolAnswer answer;
  answer.ok = outcome.ok && failure.empty();
  answer.content = !is_blank(outcome.summary) ? outcome.summary : failure;

  const Json& arguments = call.arguments;
  const std::string url_arg = json_string_field_or_empty(arguments, "url");
  std::string target = is_action(action, "webmcp") ? json_string_field_or_empty(arguments, "tool")
                                                   : json_string_field_or_empty(arguments, "target");
  if (target.empty() && !is_action(action, "webmcp")) target = json_string_field_or_empty(arguments, "selector");
  const std::string text = json_string_field_or_empty(arguments, "text");
  const std::string url = outcome.url && !outcome.url->empty() ? *outcome.url : url_arg;
  const std::string screenshot = outcome.screenshot_workspace_path ? *outcome.screenshot_workspace_path
                                                                   : outcome.screenshot_path.value_or("");

  ToolResult result = tool_result_head(call, "browser");
  result.body["action"] = action;
  result.body["ok"] = answer.ok;
  if (!url_arg.empty()) result.body["requestedUrl"] = url_arg;
  if (!url.empty()) result.body["url"] = url;
  if (outcome.title && !outcome.title->empty()) result.body["title"] = *outcome.title;
  if (!target.empty()) result.body["target"] = target;
  if (!text.empty()) result.body["text"] = text;
  if (outcome.has_loaded_tab) result.body["hasLoadedTab"] = true;
  if (outcome.handed_to_user.value_or(false)) result.body["handedToUser"] = true;
  if (!screenshot.empty()) result.body["screenshotPath"] = screenshot;
  if (outcome.screenshot_expires_at_ms.value_or(0) != 0)
    result.body["screenshotExpiresAtMs"] = *outcome.screenshot_expires_at_ms;
  if (outcome.screenshot_bytes.value_or(0) != 0) result.body["screenshotBytes"] = *outcome.screenshot_bytes;
  if (!answer.content.empty()) result.body["content"] = answer.content;

  if (answer.ok) {
    answer.observation = Json{{"kind", call.name},
                              {"action", action},
                              {"ok", true},
                              {"url", text_or_null(outcome.url)},
                              {"title", text_or_null(outcome.title)},
                              {"hasLoadedTab", outcome.has_loaded_tab},
                              {"handedToUser", outcome.handed_to_user ? Json(*outcome.handed_to_user) : Json(nullptr)},
                              {"screenshotPath", text_or_null(outcome.screenshot_path)},
                              {"screenshotWorkspacePath", text_or_null(outcome.screenshot_workspace_path)},
                              {"screenshotExpiresAtMs", count_or_null(outcome.screenshot_expires_at_ms)},
                              {"screenshotBytes", count_or_null(outcome.screenshot_bytes)},
                              {"screenshotPreview", text_or_null(outcome.screenshot_preview)},
                              {"snapshot", text_or_null(outcome.snapshot)},
                              {"pageText", text_or_null(outcome.page_text)},
                              {"summary", outcome.summary}};
  } else {
    answer.error = failure.empty() ? answer.content : failure;
    result.body["error"] = answer.error;
  }
  answer.result = std::move(result);
  return answer;
}

}  // namespace quorvex::tools
