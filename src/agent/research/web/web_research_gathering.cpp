#include "agent/research/web/web_research_gathering.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/deferred.hpp>
#include <boost/asio/experimental/parallel_group.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <optional>
#include <utility>

#include "agent/research/web/duckduckgo_lookup.h"
#include "agent/research/web/duckduckgo_results.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

constexpr std::string_view kNoReader = "Page reading is not available.";

// A search's answer, held until every search of the batch is done (the batch needs a default).
using LookupAnswer = std::optional<Result<tools::WebLookup>>;

runtime::Task<LookupAnswer> search_one(runtime::Runtime& runtime, tools::DuckDuckGoLookupRequest request) {
  auto job = [request = std::move(request)]() { return tools::fetch_duckduckgo_lookup(request); };
  Result<tools::WebLookup> found = co_await runtime.run_blocking(std::move(job));
  co_return LookupAnswer(std::move(found));
}

}  // namespace

runtime::Task<Result<std::vector<tools::WebLookup>>> search_web_lookups(runtime::Runtime& runtime,
                                                                        std::string duckduckgo_url,
                                                                        std::vector<std::string> lookups) {
  std::vector<std::string> searched;
  for (const std::string& lookup : lookups) {
    if (std::string cleaned = tools::html_fragment_to_text(lookup); !cleaned.empty()) {
      searched.push_back(std::move(cleaned));
    }
  }
  if (searched.empty()) co_return Err("DuckDuckGo batch requires queries.");

  auto executor = co_await boost::asio::this_coro::executor;
  using Search =
      decltype(boost::asio::co_spawn(executor, std::declval<runtime::Task<LookupAnswer>>(), boost::asio::deferred));
  std::vector<Search> searches;
  searches.reserve(searched.size());
  for (std::string& query : searched) {
    tools::DuckDuckGoLookupRequest request{duckduckgo_url, std::move(query), tools::kDefaultDuckDuckGoResults,
                                           tools::kDefaultDuckDuckGoTimeout};
    searches.push_back(boost::asio::co_spawn(executor, search_one(runtime, std::move(request)), boost::asio::deferred));
  }
  auto batch = boost::asio::experimental::make_parallel_group(std::move(searches));
  auto [order, failures, answers] =
      co_await batch.async_wait(boost::asio::experimental::wait_for_all(), boost::asio::use_awaitable);
  (void)order;
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }

  std::vector<tools::WebLookup> found;
  found.reserve(answers.size());
  for (LookupAnswer& answer : answers) {
    if (!answer->ok()) co_return Err(answer->error());
    found.push_back(std::move(*answer).value());
  }
  co_return found;
}

tools::WebResearchPage web_page_read(const std::string& requested_url, tools::PageTextOutcome outcome) {
  tools::WebResearchPage page;
  if (outcome.ok) {
    page.ok = true;
    page.url = outcome.url.value_or(requested_url);
    page.title = outcome.title.value_or("");
    page.text = outcome.page_text.value_or("");
  } else {
    page.url = requested_url;
    page.error = outcome.error.value_or(outcome.summary);
  }
  return page;
}

runtime::Task<std::vector<tools::WebResearchPage>> read_web_pages(const tools::PageTextReader* reader,
                                                                  std::vector<tools::WebPageTarget> targets) {
  std::vector<tools::WebResearchPage> pages;
  for (const tools::WebPageTarget& target : targets) {
    std::string url = trimmed(target.url);
    if (url.empty()) continue;
    if (reader == nullptr) {
      pages.push_back(web_page_read(url, tools::page_text_failure(std::string(kNoReader))));
      continue;
    }
    auto reading = reader->read_page_text(url, kPageSettle, kPageTextLimit);
    tools::PageTextOutcome outcome = co_await std::move(reading);
    pages.push_back(web_page_read(url, std::move(outcome)));
  }
  co_return pages;
}

}  // namespace quorvex::tools
