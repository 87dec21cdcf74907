// The browser tool's entry: normalises the action name, runs the action it names until it ends or
// the caller stops it, and always answers with an outcome, which tells what the guard refused the
// chat's tab and what the tab logged to its console meanwhile.
#include <exception>
#include <optional>
#include <utility>

#include "browser/actions/browser_actions.h"
#include "browser/agent_browser.h"
#include "browser/cdp/page_consoles.h"
#include "browser/guard/page_guard.h"
#include "browser/launch/agent_browser_process.h"
#include "browser/live_browser_tab.h"
#include "runtime/timer.h"
#include "support/text.h"

namespace quorvex::browser {
namespace {

// At most this many console entries (the newest) are told with one outcome.
constexpr std::size_t kToldConsoleEntries = 20;

std::string normalized_action(std::string_view action) {
  std::string name = ascii_lower(trim_white_space(action));
  for (char& c : name) {
    if (c == '-') c = '_';
  }
  return name;
}

BrowserActionTask run_named_action(const BrowserActionRun& run) {
  const std::string& a = run.action;
  if (a == "navigate" || a == "inspect" || a == "inspect_page" || a == "browse_page") return inspect_page_action(run);
  if (a == "snapshot") return snapshot_action(run);
  if (a == "read_url" || a == "readurl") return read_url_action(run);
  if (a == "page_text" || a == "deepen_page" || a == "read_page_text") return page_text_action(run);
  if (a == "click") return click_action(run);
  if (a == "type" || a == "type_text") return type_action(run);
  if (a == "scroll") return scroll_action(run);
  if (a == "wait") return wait_action(run);
  if (a == "screenshot") return screenshot_action(run);
  if (a == "back" || a == "go_back") return history_action(run, -1);
  if (a == "forward" || a == "go_forward") return history_action(run, +1);
  if (a == "webmcp") return webmcp_action(run);
  if (a == "status" || a == "slot_state") return status_action(run);
  if (a == "release" || a == "release_working_tab") return release_action(run);
  return [](const BrowserActionRun& unknown) -> BrowserActionTask {
    co_return unknown.failed("Unknown browser action: " + unknown.action);
  }(run);
}

// The chat's working tab, when the browser runs and the chat has one.
std::optional<std::pair<LaunchedBrowser, std::string>> working_tab_of(const BrowserActionRun& run) {
  auto instance = running_agent_browser(run.browser.process());
  auto working = run.chats().working_tab(run.chat());
  if (!instance || !working) return std::nullopt;
  return std::pair{std::move(*instance), std::move(*working)};
}

// What the guard refused the chat's tab while the action ran, told with its outcome. A page the tab was
// to show and may not is a refusal as one the model asked for by its address is: the outcome fails,
// marked refused, with the same words.
void tell_refusals(const BrowserActionRun& run, BrowserActionOutcome& outcome) {
  auto tab = working_tab_of(run);
  if (!tab || !tab->first.guard) return;
  const PageGuard::TabRefusals taken = tab->first.guard->take_refusals(tab->second);
  for (const std::string& refusal : taken.told) {
    outcome.summary += (outcome.summary.empty() ? "" : "\n") + refusal;
    if (outcome.error) *outcome.error += "\n" + refusal;
  }
  if (!taken.file_page_refused) return;
  outcome.refused = true;
  outcome.ok = false;
  if (!outcome.error) outcome.error = outcome.summary;
}

// What the chat's tab logged to its console since the result before, told with the outcome.
void tell_console(const BrowserActionRun& run, BrowserActionOutcome& outcome) {
  auto tab = working_tab_of(run);
  if (!tab || !tab->first.consoles) return;
  const std::string news = render_console_news(tab->first.consoles->take_news(tab->second), kToldConsoleEntries);
  if (news.empty()) return;
  outcome.summary += (outcome.summary.empty() ? "" : "\n") + news;
  if (outcome.error) *outcome.error += "\n" + news;
}

}  // namespace

runtime::Task<BrowserActionOutcome> browser_tool_dispatch(AgentBrowser& browser, BrowserActionRequest request,
                                                          runtime::CancellationToken cancel) {
  BrowserActionRun run{browser, request, normalized_action(request.action), cancel};
  BrowserActionOutcome outcome;
  try {
    // Every wait inside an action ends on the caller's stop by itself (the DevTools sessions carry
    // the token), so the action is awaited to its end rather than abandoned mid-exchange.
    if (cancel.is_cancelled()) {
      outcome = run.failed(kBrowserActionStopped);
    } else {
      // The chat's access may have changed since its tab was given it (a folder bound or a path
      // hidden): its pages have the access of now.
      if (auto tab = working_tab_of(run)) grant_file_access(run, tab->first, tab->second);
      outcome = co_await run_named_action(run);
      tell_refusals(run, outcome);
      tell_console(run, outcome);
    }
  } catch (const std::exception& error) {
    outcome = run.failed("The browser action failed: " + std::string(error.what()));
  }
  // A tab found closed is forgotten once the model has been told so; the next page opens a fresh one.
  if (outcome.error && outcome.error->starts_with(kBrowserTabClosed) && browser.chats().tab_closed(request.chat_key)) {
    if (auto closed = browser.chats().working_tab(request.chat_key)) browser.chats().forget_browser_tab(*closed);
  }
  outcome.has_loaded_tab = browser.chats().chat_has_working_tab(request.chat_key);
  co_return outcome;
}

}  // namespace quorvex::browser
