#include "agent/tools/web_research/browser_page_text_reader.h"

#include <algorithm>
#include <utility>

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
  auto reading = browser::read_browser_page_text(*browser_, url, settle, bounded, runtime::CancellationToken());
  browser::BrowserActionOutcome read = co_await std::move(reading);
  co_return page_text_outcome_of(url, read);
}

}  // namespace quorvex::tools
