#include "agent/research/web/web_research_items.h"

#include <utility>

namespace quorvex::tools {

const records::RecordDescription<WebResearchPageCard>& describe(records::Tag<WebResearchPageCard>) {
  using R = WebResearchPageCard;
  static const auto description = records::RecordDescription<R>("WebResearchPageCard")
                                      .required("index", &R::index)
                                      .required("ok", &R::ok)
                                      .optional("query", &R::query)
                                      .required("title", &R::title)
                                      .required("url", &R::url)
                                      .optional("error", &R::error)
                                      .optional("text", &R::text);
  return description;
}

const records::RecordDescription<WebResultCard>& describe(records::Tag<WebResultCard>) {
  using R = WebResultCard;
  static const auto description = records::RecordDescription<R>("WebResultCard")
                                      .required("index", &R::index)
                                      .required("title", &R::title)
                                      .required("url", &R::url)
                                      .required("displayUrl", &R::display_url)
                                      .required("date", &R::date)
                                      .required("snippet", &R::snippet);
  return description;
}

const records::RecordDescription<WebLookupCard>& describe(records::Tag<WebLookupCard>) {
  using R = WebLookupCard;
  static const auto description = records::RecordDescription<R>("WebLookupCard")
                                      .required("query", &R::query)
                                      .required("results", &R::results);
  return description;
}

std::vector<WebLookupCard> build_web_research_results_item(const std::vector<WebLookup>& lookups) {
  std::vector<WebLookupCard> items;
  items.reserve(lookups.size());
  for (const WebLookup& lookup : lookups) {
    WebLookupCard card{lookup.query, {}};
    std::size_t index = 0;
    for (const WebSearchResult& result : lookup.results) {
      card.results.push_back(
          WebResultCard{++index, result.title, result.url, result.display_url, result.date, result.snippet});
    }
    items.push_back(std::move(card));
  }
  return items;
}

std::vector<WebResearchPageCard> build_web_research_page_items(const std::vector<WebResearchPage>& pages,
                                                               std::size_t already_listed) {
  std::vector<WebResearchPageCard> items;
  items.reserve(pages.size());
  std::size_t index = already_listed;
  for (const WebResearchPage& page : pages) {
    items.push_back(WebResearchPageCard{++index, page.ok, std::nullopt, page.title, page.url, page.error,
                                        page.ok ? std::optional<std::string>(page.text) : std::nullopt});
  }
  return items;
}

}  // namespace quorvex::tools
