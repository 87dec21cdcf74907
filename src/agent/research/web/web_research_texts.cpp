#include "agent/research/web/web_research_texts.h"

#include "brain/tool_result_summaries.h"
#include "records/record_json.h"
#include "support/text.h"

namespace quorvex::tools {
namespace {

std::string title_or_url(std::string_view title, std::string_view url) {
  return trim_white_space(title).empty() ? std::string(url) : std::string(title);
}

std::string heading(const std::vector<std::string>& lookups) {
  return "# Web Research: " + web_research_scope(lookups);
}

}  // namespace

std::string web_research_scope(const std::vector<std::string>& lookups) {
  if (lookups.size() >= 2) return std::to_string(lookups.size()) + " lookups";
  if (lookups.size() == 1) return lookups.front();
  return "public web";
}

std::string build_web_research_input(const std::vector<std::string>& lookups, const std::vector<WebResearchPage>& pages,
                                     const std::vector<WebLookup>& serps) {
  std::vector<std::string> lines{heading(lookups), ""};
  std::size_t number = 0;
  for (const WebResearchPage& page : pages) {
    if (!page.ok || trim_white_space(page.text).empty()) continue;
    lines.push_back("## " + std::to_string(++number) + ". " + title_or_url(page.title, page.url));
    lines.push_back("URL: " + page.url);
    lines.push_back("");
    lines.push_back(page.text);
    lines.push_back("");
  }
  if (number == 0) {
    lines.push_back(std::string(kNoPageText));
    lines.push_back("");
    for (const WebLookup& serp : serps) {
      lines.push_back("## SERP: " + serp.query);
      for (const WebSearchResult& result : serp.results) {
        lines.push_back("- [" + title_or_url(result.title, result.url) + "](" + result.url + ")");
        if (!trim_white_space(result.snippet).empty()) lines.push_back("  " + result.snippet);
      }
      lines.push_back("");
    }
  }
  return trimmed(join_lines(lines));
}

std::string render_web_research_brief(const std::vector<std::string>& lookups, std::string_view brief,
                                      const std::vector<records::SummarySource>& sources) {
  std::string body = trimmed(brief);
  if (body.empty()) body = std::string(kNoBriefReturned);
  std::vector<std::string> lines{heading(lookups), "", body};

  std::vector<brain::ResearchSource> gathered;
  gathered.reserve(sources.size());
  for (const records::SummarySource& source : sources) gathered.push_back({source.title, source.url});
  std::vector<std::string> listed;
  for (const brain::ResearchSource& source : brain::unlisted_research_sources(gathered, body)) {
    const std::string url = trimmed(source.url);
    const std::string title = trimmed(source.title);
    listed.push_back(std::to_string(listed.size() + 1) + ". [" + (title.empty() ? url : title) + "](" + url + ")");
  }
  if (!listed.empty()) {
    lines.push_back("");
    lines.push_back("## Sources");
    lines.insert(lines.end(), listed.begin(), listed.end());
  }
  return trimmed(join_lines(lines));
}

}  // namespace quorvex::tools
