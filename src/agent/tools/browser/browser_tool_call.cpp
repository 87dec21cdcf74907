#include "agent/tools/browser/browser_tool_call.h"

#include <string_view>
#include <utility>

#include "support/text.h"
#include "agent/core/agent_tool_registry.h"
#include "agent/tools/browser/browser_action_delay.h"
#include "agent/tools/browser/browser_input.h"
#include "agent/core/tool_result.h"

namespace quorvex::tools {
namespace {

std::string canonical_name(const ToolCall& call) {
  std::string name = trimmed(call.name);
  if (auto canonical = canonical_tool_wire_name(name)) return *canonical;
  return name;
}

std::optional<std::string> present(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

bool is_action(std::string_view action, std::string_view name) { return ascii_lower(action) == name; }

Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

Json count_or_null(const std::optional<std::uint64_t>& count) { return count ? Json(*count) : Json(nullptr); }

// The action the call asks for, its arguments read.
std::string action_of(const ToolCall& call, const BrowserInput& input) {
  const std::string name = canonical_name(call);
  if (name == "browser_webmcp") return "webmcp";
  if (name == "browser_inspect_page") return "inspect_page";
  if (!input.action.empty()) return input.action;
  if (name.size() > 7 && (name.starts_with("browser_") || name.starts_with("browser."))) return name.substr(8);
  return name;
}

}  // namespace

std::string browser_tool_action(const ToolCall& call) { return action_of(call, read_browser_input(call.arguments)); }

browser::BrowserActionRequest browser_action_request(const ToolCall& call, std::string chat_key) {
  const BrowserInput input = read_browser_input(call.arguments);
  browser::BrowserActionRequest request;
  request.action = action_of(call, input);
  request.chat_key = std::move(chat_key);
  request.url = present(input.url);
  request.text = present(input.text);
  if (is_action(request.action, "webmcp")) {
    request.target = present(input.tool);
    if (input.arguments) request.webmcp_arguments = Json(*input.arguments).dump();
  } else {
    request.target = present(input.target.empty() ? input.selector : input.target);
  }
  if (is_action(request.action, "scroll"))
    request.scroll_selector = present(input.selector.empty() ? input.target : input.selector);
  request.amount = input.amount_px;
  request.seconds = input.seconds;
  request.submit = input.submit;
  request.full_page = input.full_page;
  request.delay_ms = static_cast<std::uint64_t>(browser_action_delay_ms(request.action, input));
  return request;
}

BrowserToolAnswer browser_tool_answer(const ToolCall& call, const std::string& action,
                                      const browser::BrowserActionOutcome& outcome) {
  const std::string failure = outcome.error.value_or("");
  BrowserToolAnswer answer;
  answer.ok = outcome.ok && failure.empty();
  answer.content = !is_blank(outcome.summary) ? outcome.summary : failure;

  const BrowserInput input = read_browser_input(call.arguments);
  const std::string& url_arg = input.url;
  std::string target = is_action(action, "webmcp") ? input.tool : input.target;
  if (target.empty() && !is_action(action, "webmcp")) target = input.selector;
  const std::string& text = input.text;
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
