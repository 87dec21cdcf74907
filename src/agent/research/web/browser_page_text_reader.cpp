#include "agent/research/web/browser_page_text_reader.h"

#include <algorithm>
#include <utility>

#include "browser/launch/agent_browser_launch.h"
#include "runtime/cancellation.h"
#include "support/text.h"

namespace quorvex::tools {

PageTextOutcome page_text_outcome_of(const std::string& url, const browser::BrowserActionOutcome& read) {
  if (!read.ok || (read.error && !read.error->empty())) {
    std::string error = read.error.value_or("");
    if (error.empty()) error = is_blank(read.summary) ? "The page could not be read." : read.summary;
    return page_text_failure(std::move(error));
  }
  std::string address = read.url && !read.url->empty() ? *read.url : url;
  return page_text_read(std::move(address), read.title.value_or(""), read.page_text.value_or(""));
}

runtime::Task<PageTextOutcome> BrowserPageTextReader::read_page_text(std::string url,
                                                                     std::chrono::milliseconds settle,
                                                                     std::size_t limit) const {
  const std::size_t bounded = std::clamp(limit, kMinPageTextChars, kMaxPageTextChars);
  // The read ends on its own: every wait of the browser is bounded.
  const runtime::CancellationToken cancel;
  auto preparing = browser::prepare_agent_browser_profile(browser_->process());
  Result<browser::AgentBrowserKind> kind = co_await std::move(preparing);
  bool started = kind.ok();
  if (started) {
    auto launching = browser::launch_agent_browser(browser_->process(), *kind, cancel);
    started = (co_await std::move(launching)).ok();
  }
  if (!started && fallback_) {
    auto fetching = fallback_->read_page_text(std::move(url), settle, bounded);
    co_return co_await std::move(fetching);
  }
  auto reading = browser::read_browser_page_text(*browser_, url, settle, bounded, cancel);
  browser::BrowserActionOutcome read = co_await std::move(reading);
  co_return page_text_outcome_of(url, read);
}

}  // namespace quorvex::tools
