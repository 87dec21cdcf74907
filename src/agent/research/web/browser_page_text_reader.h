#pragma once
// The page reader of the research tools when the application has an agent browser: each page is
// opened in the agent browser, left to settle, and read as its rendered text (what a script-built
// page shows, which a fetch of its HTML would miss). When the agent browser cannot be started (none
// installed, or it fails to come up), the page is read by the fallback reader instead.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "browser/agent_browser.h"
#include "runtime/runtime.h"
#include "agent/core/page_text_reader.h"

namespace quorvex::tools {

class BrowserPageTextReader final : public PageTextReader {
 public:
  BrowserPageTextReader(std::shared_ptr<browser::AgentBrowser> browser, std::shared_ptr<const PageTextReader> fallback)
      : browser_(std::move(browser)), fallback_(std::move(fallback)) {}

  // The browser's failure text when the page could not be opened or read.
  runtime::Task<PageTextOutcome> read_page_text(std::string url, std::chrono::milliseconds settle,
                                                std::size_t limit) const override;

 private:
  std::shared_ptr<browser::AgentBrowser> browser_;
  std::shared_ptr<const PageTextReader> fallback_;
};

// The research outcome of the browser's page read: the text and title it read under the address
// it ended at (the given one when it reports none), or its failure.
PageTextOutcome page_text_outcome_of(const std::string& url, const browser::BrowserActionOutcome& read);

}  // namespace quorvex::tools
