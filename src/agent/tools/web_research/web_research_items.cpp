#include "agent/tools/web_research/web_research_items.h"

#include "records/record_json.h"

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

std::vector<Json> build_web_research_results_item(const std::vector<WebLookup>& lookups) {
  std::vector<Json> items;
  items.reserve(lookups.size());
  for (const WebLookup& lookup : lookups) {
    Json results = Json::array();
    std::size_t index = 0;
    for (const WebSearchResult& result : lookup.results) {
      results.push_back(Json{{"index", ++index},
                             {"title", result.title},
                             {"url", result.url},
                             {"displayUrl", result.display_url},
                             {"date", result.date},
                             {"snippet", result.snippet}});
    }
    items.push_back(Json{{"query", lookup.query}, {"results", std::move(results)}});
  }
  return items;
}

std::vector<Json> build_web_research_page_items(const std::vector<WebResearchPage>& pages,
                                                std::size_t already_listed) {
  std::vector<Json> items;
  items.reserve(pages.size());
  std::size_t index = already_listed;
  for (const WebResearchPage& page : pages) {
    const WebResearchPageCard card{++index,  page.ok,  std::nullopt, page.title,
                                   page.url, page.error, page.ok ? std::optional<std::string>(page.text) : std::nullopt};
    items.push_back(records::to_json_value(card));
  }
  return items;
}

std::vector<Json> build_web_research_done_item(const std::vector<std::string>& queries) {
  std::vector<Json> items;
  items.reserve(queries.size());
  for (const std::string& query : queries) items.push_back(Json{{"query", query}, {"status", "done"}});
  return items;
}

}  // namespace quorvex::tools
