#include "agent/tools/browser/browser_tool.h"

#include "agent/core/read_in_answer.h"
#include "agent/core/fired_tool_call.h"
#include "agent/core/round/refusal_texts.h"
#include "agent/tools/browser/browser_arm.h"
#include "agent/tools/browser/browser_input.h"
#include "agent/tools/browser/browser_receipt_lines.h"

namespace quorvex::tools {
namespace {

// The call keeps its own arguments.
FiredToolCall browser_restated_call(const ToolResult&, const std::string& name) {
  return {fired_name_or(name, "browser_inspect_page"), std::string(), true};
}

constexpr std::string_view kBrowserInspectPageAliases[] = {
    "browser.inspect_page", "browser.navigate", "browser_navigate", "inspect_page",
    "browse_page",          "inspect",          "navigate"};
constexpr std::string_view kBrowserInteractAliases[] = {"browser.click", "browser_click", "browser.type",
                                                        "browser_type"};
constexpr std::string_view kBrowserViewAliases[] = {"browser.scroll",     "browser_scroll", "browser.screenshot",
                                                    "browser_screenshot", "browser.wait",   "browser_wait"};
constexpr std::string_view kBrowserNavAliases[] = {"browser.read_url", "browser_read_url",   "browser.go_back",
                                                   "browser_go_back",  "browser.go_forward", "browser_go_forward"};
constexpr std::string_view kBrowserWebmcpAliases[] = {"browser.webmcp"};

// Offered when the agent browser is on and reachable (the page inspection needs no tab).
bool browser_offered_with_browser(const ToolOfferSettings& s, const ToolOfferFlags&) {
  return s.house_browser && s.browser_gate;
}

// Offered when the chat has a working tab of the agent browser.
bool browser_offered_with_tab(const ToolOfferSettings& s, const ToolOfferFlags& f) {
  return browser_offered_with_browser(s, f) && f.browser_ready;
}

// Offered when the chat's tab also carries its page's tools.
bool browser_offered_with_flagged_tab(const ToolOfferSettings& s, const ToolOfferFlags& f) {
  return browser_offered_with_tab(s, f) && f.webmcp_ready;
}

constexpr ToolDeclaration kBrowserTools[] = {
    {.name = "browser_inspect_page",
     .description =
         "Open a URL in the agent browser. Architecture seats the live browser section (page text + structure + [e#] "
         "refs) and the browser_interact / browser_view / browser_nav tools. The tab auto-releases after a few idle "
         "non-browser turns. The receipt confirms success + screenshot; page data lives in the live section. It opens "
         "web addresses, and files only inside this chat's folders (never a hidden one, nor Quorvex's own); other "
         "files and the browser's internal pages (chrome:, view-source:, devtools: ...) are refused.",
     .aliases = kBrowserInspectPageAliases,
     .schema = &records::offered_schema<BrowserInput, kBrowserInspectPageOffer>,
     .offered = &browser_offered_with_browser},
    {.name = "browser_interact",
     .description =
         "Act on a control in the live working browser tab by [e#] ref. Only available once browser_inspect_page "
         "opened "
         "a tab \u2014 architecture seats this tool only when a tab is loaded.\n\nActions:\n- click: click a control "
         "by "
         "live [e#] ref (e.g. e7). CSS selector escape hatch via target.\n- type: fill a control by live [e#] ref. "
         "submit: true presses Enter after typing.",
     .aliases = kBrowserInteractAliases,
     .schema = &records::offered_schema<BrowserInput, kBrowserInteractOffer>,
     .offered = &browser_offered_with_tab},
    {.name = "browser_view",
     .description =
         "Viewport ops on the live working browser tab. Only available once browser_inspect_page opened a tab \u2014 "
         "architecture seats this tool only when a tab is loaded.\n\nActions:\n- scroll: window scroll by amount_px "
         "(default 600), or scrollIntoView a CSS selector.\n- screenshot: capture the working tab. full_page captures "
         "the whole scrollable page.\n- wait: sleep seconds (0\u201310, default 1) for settle.",
     .aliases = kBrowserViewAliases,
     .schema = &records::offered_schema<BrowserInput, kBrowserViewOffer>,
     .offered = &browser_offered_with_tab},
    {.name = "browser_nav",
     .description =
         "Read or move history on the live working browser tab. Only available once browser_inspect_page opened a tab "
         "\u2014 architecture seats this tool only when a tab is loaded. No args.\n\nActions:\n- read_url: read the "
         "working tab's current URL + title (cheap typed state check).\n- go_back / go_forward: history.back() / "
         "history.forward() on the working tab.",
     .aliases = kBrowserNavAliases,
     .schema = &records::offered_schema<BrowserInput, kBrowserNavOffer>,
     .offered = &browser_offered_with_tab},
    {.name = "browser_webmcp",
     .description =
         "Call a WebMCP tool registered on the live page (document.modelContext). Architecture seats this only when "
         "the "
         "page has tools \u2014 they are listed in the live browser section. Pass the exact tool name and a JSON "
         "arguments object matching that tool's input schema. Not mcp.call: these run in the tab, not on a remote MCP "
         "server.",
     .aliases = kBrowserWebmcpAliases,
     .schema = &records::offered_schema<BrowserInput, kBrowserWebmcpOffer>,
     .offered = &browser_offered_with_flagged_tab},
};

}  // namespace

const ToolFamily& browser_tool_family() {
  static const ToolFamily family{
      .kind = ToolKind::Browser,
      .labels = {"browser", "Agent Browser", "Agent Browser failed", "Agent Browser stopped", "Agent Browser"},
      .tools = kBrowserTools,
      .arm = &one_call_arm<&execute_browser_action>,
      .needs_folder = false,
      .batching = ToolBatching::kOneCall,
      .opener = "browser_inspect_page",
      .not_opened_yet = kNoWorkingTabYet,
      .restated_call = &browser_restated_call,
      .receipt_lines = &browser_receipt_lines,
      .works_in_browser_tab = true,
      .message_carries_content = true,
      .failure_heading = "Browser attempted.",
      .failed_without_error = &browser_result_failed,
      .read_in_answer = &read_in_answer_of<BrowserReceiptResult>};
  return family;
}

}  // namespace quorvex::tools
