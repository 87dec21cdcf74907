#include "agent/tools/web_research/web_research_items.h"

namespace quorvex::tools {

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
    Json item = Json::object();
    item["index"] = ++index;
    item["ok"] = page.ok;
    item["query"] = nullptr;
    item["title"] = page.title;
    item["url"] = page.url;
    item["error"] = page.error ? Json(*page.error) : Json(nullptr);
    item["text"] = page.ok ? Json(page.text) : Json(nullptr);
    items.push_back(std::move(item));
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
