// The layout audit of a chat's live page: the capture script runs in the working tab and its
// snapshot goes through the layout audit.
#include <utility>

#include "browser/agent_browser.h"
#include "browser/layout/layout_capture_script.h"
#include "browser/live_browser_tab.h"
#include "layout_audit/layout_audit.h"

namespace quorvex::browser {

runtime::Task<Result<std::string>> audit_chat_browser_layout(AgentBrowser& browser, std::string chat_id) {
  runtime::CancellationToken never_stopped;
  co_return co_await audit_chat_browser_layout(browser, std::move(chat_id), never_stopped);
}

runtime::Task<Result<std::string>> audit_chat_browser_layout(AgentBrowser& browser, std::string chat_id,
                                                             runtime::CancellationToken cancel) {
  if (cancel.is_cancelled()) co_return Err(std::string(kBrowserActionStopped));
  auto tab = co_await require_live_browser_tab(browser, std::move(chat_id), std::move(cancel));
  if (!tab) co_return Err(tab);
  Json params{{"expression", std::string(layout_capture_script())}, {"returnByValue", true}};
  auto captured = co_await cdp_request(*tab->page, "Runtime.evaluate", std::move(params));
  co_await let_go(*tab);
  if (!captured) co_return Err(captured);
  co_return layout_audit::audit_layout_report_text(*captured);
}

}  // namespace quorvex::browser
