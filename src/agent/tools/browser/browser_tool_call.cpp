#include "agent/tools/browser/browser_tool_call.h"

#include <string_view>
#include <utility>

#include "records/record_json.h"
#include "support/text.h"
#include "agent/core/agent_tool_registry.h"
#include "agent/core/result_outcome.h"
#include "agent/tools/browser/browser_action_delay.h"
#include "agent/tools/browser/browser_input.h"
#include "agent/tools/browser/browser_receipt_lines.h"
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

// The tool's own members of a browser result; what is empty is left out, except `ok`.
struct BrowserResultBody {
  std::string action;
  bool ok = false;
  std::string requested_url;
  std::string url;
  std::string title;
  std::string target;
  std::string text;
  bool has_loaded_tab = false;
  bool handed_to_user = false;
  std::string screenshot_path;
  std::optional<std::uint64_t> screenshot_expires_at_ms;  // none for 0
  std::optional<std::uint64_t> screenshot_bytes;          // none for 0
  std::string content;
  std::optional<std::string> error;  // failure only, even when empty
};

const records::RecordDescription<BrowserResultBody>& describe(records::Tag<BrowserResultBody>) {
  using R = BrowserResultBody;
  static const auto description = records::RecordDescription<R>("BrowserResultBody")
                                      .required("action", &R::action)
                                      .required("ok", &R::ok)
                                      .defaulted("requestedUrl", &R::requested_url)
                                      .omit_when_empty()
                                      .defaulted("url", &R::url)
                                      .omit_when_empty()
                                      .defaulted("title", &R::title)
                                      .omit_when_empty()
                                      .defaulted("target", &R::target)
                                      .omit_when_empty()
                                      .defaulted("text", &R::text)
                                      .omit_when_empty()
                                      .defaulted("hasLoadedTab", &R::has_loaded_tab)
                                      .omit_when_empty()
                                      .defaulted("handedToUser", &R::handed_to_user)
                                      .omit_when_empty()
                                      .defaulted("screenshotPath", &R::screenshot_path)
                                      .omit_when_empty()
                                      .optional("screenshotExpiresAtMs", &R::screenshot_expires_at_ms)
                                      .omit_when_absent()
                                      .optional("screenshotBytes", &R::screenshot_bytes)
                                      .omit_when_absent()
                                      .defaulted("content", &R::content)
                                      .omit_when_empty()
                                      .optional("error", &R::error)
                                      .omit_when_absent();
  return description;
}

std::optional<std::uint64_t> unless_zero(const std::optional<std::uint64_t>& count) {
  if (count.value_or(0) == 0) return std::nullopt;
  return count;
}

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

const records::RecordDescription<BrowserObservation>& describe(records::Tag<BrowserObservation>) {
  using R = BrowserObservation;
  static const auto description = records::RecordDescription<R>("BrowserObservation")
                                      .required("kind", &R::kind)
                                      .required("action", &R::action)
                                      .required("ok", &R::ok)
                                      .optional("url", &R::url)
                                      .optional("title", &R::title)
                                      .required("hasLoadedTab", &R::has_loaded_tab)
                                      .optional("handedToUser", &R::handed_to_user)
                                      .optional("screenshotPath", &R::screenshot_path)
                                      .optional("screenshotWorkspacePath", &R::screenshot_workspace_path)
                                      .optional("screenshotExpiresAtMs", &R::screenshot_expires_at_ms)
                                      .optional("screenshotBytes", &R::screenshot_bytes)
                                      .optional("screenshotPreview", &R::screenshot_preview)
                                      .optional("snapshot", &R::snapshot)
                                      .optional("pageText", &R::page_text)
                                      .required("summary", &R::summary);
  return description;
}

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

  BrowserResultBody body;
  body.action = action;
  body.ok = answer.ok;
  body.requested_url = url_arg;
  body.url = url;
  body.title = outcome.title.value_or("");
  body.target = target;
  body.text = text;
  body.has_loaded_tab = outcome.has_loaded_tab;
  body.handed_to_user = outcome.handed_to_user.value_or(false);
  body.screenshot_path = screenshot;
  body.screenshot_expires_at_ms = unless_zero(outcome.screenshot_expires_at_ms);
  body.screenshot_bytes = unless_zero(outcome.screenshot_bytes);
  body.content = answer.content;

  if (answer.ok) {
    answer.observation = BrowserObservation{
        call.name, action, true, outcome.url, outcome.title, outcome.has_loaded_tab, outcome.handed_to_user,
        outcome.screenshot_path, outcome.screenshot_workspace_path, outcome.screenshot_expires_at_ms,
        outcome.screenshot_bytes, outcome.screenshot_preview, outcome.snapshot, outcome.page_text, outcome.summary};
  } else {
    answer.error = failure.empty() ? answer.content : failure;
    body.error = answer.error;
  }
  ToolResult result = tool_result_head(call, "browser");
  result.body = records::to_json_value(body);
  result.answer = make_tool_answer(BrowserReceiptResult{trimmed(body.action), trimmed(body.url), trimmed(body.target),
                                                        trimmed(body.requested_url), body.ok},
                                   ResultOutcome{.error = trimmed(body.error.value_or(std::string())),
                                                 .content = trimmed(body.content)});
  answer.result = std::move(result);
  return answer;
}

}  // namespace quorvex::tools
